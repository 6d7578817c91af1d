#pragma once

#include <QComboBox>

// A drop-down list with an edit field in which typing changes nothing: only picking an entry,
// from the popup or with the arrow keys, emits activated().
class ChoiceBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent);

    // Appends entries without picking one: the edit field stays as it was, empty at first.
    void appendEntries(const QStringList& entries);

    // The entry at the current index, whatever the edit field shows.
    QString pickedEntry() const { return itemText(currentIndex()); }
};
