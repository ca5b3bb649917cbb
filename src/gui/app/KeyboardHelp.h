#pragma once
// Help > Keyboard...: the keys and clicks every document window takes, from
// core's one list, in the language chosen.
class Dialogs;
class QWidget;

void ShowKeyboardHelp(Dialogs& dialogs, QWidget* parent);
