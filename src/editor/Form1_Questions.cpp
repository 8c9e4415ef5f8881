// Opening and creating lists, selecting, adding, saving and deleting questions.
#include "Form1.h"
#include "ui_Form1.h"

#include "Dialogs.h"
#include "ListError.h"

void Form1::carica_Click() {}
void Form1::newlist_Click() {}
void Form1::domandevecchie_Click() {}
bool Form1::Command1_Click() { return false; }
void Form1::Command2_Click() {}
void Form1::Command3_Click() {}
void Form1::Command4_Click() {}
void Form1::Command5_Click() {}
void Form1::showList(const QList<QuestionRecord>&) {}
void Form1::showList(const QStringList&) {}
void Form1::setSelection(int) {}
int Form1::selection() const { return -1; }
void Form1::showFailure(const ListError&) {}
bool Form1::requireOpenList() { return false; }
void Form1::enableEditCommands() {}
void Form1::fillFields(const QuestionRecord&) {}
