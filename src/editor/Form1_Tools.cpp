// Duplicate removal, merging and searching, driven from the Strumenti menu.
#include "Form1.h"
#include "ui_Form1.h"

void Form1::dopp_Click() {}
void Form1::Command6_Click() {}
void Form1::unisci_Click() {}
void Form1::ttt_Click() {}
