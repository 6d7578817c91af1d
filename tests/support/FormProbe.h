#pragma once

#include "Form1.h"

#include <QApplication>
#include <QComboBox>
#include <QStringList>

// Reaches the window's controls by their names, as a user finds them by their captions.
template <typename Control = QWidget> Control* ControlOf(const QWidget* form, const char* name)
{
    auto* control = form->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

inline QStringList EntriesOf(const QWidget* form, const char* listName)
{
    const auto* list = ControlOf<QComboBox>(form, listName);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    return entries;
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
