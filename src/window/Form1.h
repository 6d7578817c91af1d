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

protected:
    void resizeEvent(QResizeEvent* event) override;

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

    // The controls, top to bottom, under the numbered names their handlers are named after.
    QLabel* Label1 = nullptr;        // "Select the plane you'll fly:"
    QGroupBox* Frame1 = nullptr;     // "AIR FORCE / COUNTRY:"
    ChoiceBox* Combo1 = nullptr;     // country list
    QGroupBox* Frame2 = nullptr;     // "FIGHTER:", shown once a country is chosen
    ChoiceBox* Combo2 = nullptr;     // fighter list
    QGroupBox* Frame3 = nullptr;     // "YEAR: ", shown once a fighter is chosen
    ChoiceBox* Combo3 = nullptr;     // year list
    QLabel* Image1 = nullptr;        // preview of the chosen sight, shown with Load Gunsight
    QPushButton* Command1 = nullptr; // "Load Gunsight"
    QLabel* Label2 = nullptr;        // the result of Load Gunsight
    QPushButton* Command2 = nullptr; // "EXIT", shown once a sight is loaded
    QPushButton* Command3 = nullptr; // "Reset"
    QLabel* Label3 = nullptr;        // credit line
};
