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
    // A long name picked shows from its start, as a Windows combo box shows it, not its end.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { lineEdit()->home(false); });
}

void ChoiceBox::appendEntries(const QStringList& entries)
{
    // QComboBox makes the first entry added to an empty list the current one.
    const int current = currentIndex();
    const int first = count();
    addItems(entries);
    // The open list cuts a long name in its middle: the whole name is its entry's tooltip.
    for (int i = first; i < count(); ++i)
        setItemData(i, itemText(i), Qt::ToolTipRole);
    setCurrentIndex(current);
}
