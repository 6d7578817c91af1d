#pragma once

#include "SelectionState.h"

#include <QWidget>

class ChoiceBox;
struct FoundFile;
struct NameList;
class QGroupBox;
class QLabel;
class QPushButton;

// The program's one window: three choices from top to bottom (air force, fighter, year), the
// preview of the chosen sight and the button that installs it.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // Start-up: shows the window, derives the folders from the working folder and fills the
    // country and year lists.
    void Form_Load();

    const SelectionState& selection() const { return state_; }

private slots:
    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void buildControls();
    void setTabOrder();
    void appendEntries(ChoiceBox* list, const NameList& names);
    void LoadPreview();
    // The chosen country's file, found as Windows finds it.
    FoundFile countryFile() const;

    // Runs one handler's steps; whatever they throw goes to the fatal failure report.
    template <typename Steps> void runHandler(Steps&& steps);

    SelectionState state_;

    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    ChoiceBox* Combo1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    ChoiceBox* Combo2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    ChoiceBox* Combo3 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label3 = nullptr;
};
