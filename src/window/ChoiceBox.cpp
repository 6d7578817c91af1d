#include "ChoiceBox.h"

#include <QLineEdit>

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // An editable QComboBox picks the entry whose text was typed when Return is pressed or
    // the edit field loses focus, and emits activated() for it. Typed text must pick nothing.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
}

void ChoiceBox::appendEntries(const QStringList& entries)
{
    // QComboBox makes the first entry added to an empty list the current one.
    const int current = currentIndex();
    addItems(entries);
    setCurrentIndex(current);
}
