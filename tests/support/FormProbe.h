#pragma once

#include "Form1.h"
#include "TestCatalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

// Every control of the window, and those on screen when it starts.
inline const QStringList AllControls = {"Label1",   "Frame1",   "Combo1", "Frame2",   "Combo2",
                                        "Frame3",   "Combo3",   "Image1", "Command1", "Label2",
                                        "Command2", "Command3", "Label3"};
inline const QStringList StartControls = {"Label1", "Frame1", "Combo1", "Command3", "Label3"};

// Reaches the window's controls by their names, as a user finds them by their captions.
template <typename Control = QWidget> Control* ControlOf(const QWidget* form, const char* name)
{
    auto* control = form->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// Picks an entry of a list the way the popup does: it becomes current, then the list reports
// the choice.
inline void Pick(const QWidget* form, const char* listName, const QString& entry)
{
    auto* list = ControlOf<QComboBox>(form, listName);
    const int index = list->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        qFatal("no entry %s in %s", qPrintable(entry), listName);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Picks a country, a fighter and a year, one after the other, as the popups do.
inline void PickSight(const QWidget* form, const QString& country, const QString& fighter,
                      const QString& year)
{
    Pick(form, "Combo1", country);
    Pick(form, "Combo2", fighter);
    Pick(form, "Combo3", year);
}

// Picks a country, a fighter and a year as the popups do, then presses "Load Gunsight".
inline void PickAndLoad(const QWidget* form, const QString& country, const QString& fighter,
                        const QString& year)
{
    PickSight(form, country, fighter, year);
    ControlOf<QPushButton>(form, "Command1")->click();
}

template <typename Control = QWidget> Control* ControlOf(const QWidget* form, const QString& name)
{
    return ControlOf<Control>(form, qPrintable(name));
}

inline QStringList EntriesOf(const QWidget* form, const char* listName)
{
    const auto* list = ControlOf<QComboBox>(form, listName);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    return entries;
}

// The names of the window's controls that are on screen, sorted.
inline QStringList VisibleControls(const QWidget* form)
{
    QStringList visible;
    for (const QString& name : AllControls)
        if (ControlOf(form, name)->isVisible())
            visible.append(name);
    return Sorted(visible);
}

// The control that has the keyboard focus within the window (a list's edit field counts as
// its list).
inline QString FocusedControl(const QWidget* form)
{
    for (QWidget* focused = form->focusWidget(); focused; focused = focused->parentWidget())
        if (!focused->objectName().isEmpty() && !focused->objectName().startsWith(u"qt_"))
            return focused->objectName();
    return {};
}

// The one Form1 on screen, after the window system has caught up with deleted windows.
inline Form1* ShownForm()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form1* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget); form && form->isVisible()) {
            if (shown)
                qFatal("more than one window on screen");
            shown = form;
        }
    return shown;
}

// Deletes every window that a test left behind (their popups go with them).
inline void DeleteAllForms()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<Form1*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget))
            forms.append(form);
    qDeleteAll(forms);
}
