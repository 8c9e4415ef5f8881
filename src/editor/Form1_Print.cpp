// The print command.
#include "Form1.h"
#include "ui_Form1.h"

void Form1::stampas_Click() {}
