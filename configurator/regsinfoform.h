#pragma once
// The settings form "Конфигурация устройства": five top tabs (C, S, M, P and
// the time tab R) whose sheets hold one control per controller parameter,
// generated from the rows of the settings groups (grouptable.h); the
// controls of a group not built yet are disabled. Every control is found by
// its objectName:
//   parameter NAME        NAME + "Edit" / "ComboBox" / "RadioGroup" / "CheckBox"
//   enable check box      NAME + "EnableCheckBox"
//   caption label         NAME + "Label" (edits and combo boxes; PQV's is
//                         "PQVLabel1"); its row says whether it names the
//                         control as its buddy and whether a click on it
//                         focuses the control
//   tab sheets            e.g. "ComplexControl1TabSheet", "MDDropperTabSheet"
//   page controls         "CfgPageControl" (top), "ComplexControlParamsPageControl",
//                         "PageControl2", "RashodomerParamsPageControl",
//                         "GeometryMernTrubPageControl"; inner ones
//                         "RashodomerOprosParamsPageControl" (MF lines),
//                         "ImpRashodPageControl" (MC meters),
//                         "OprosHrtPliCommonTabSheet" (MHC, MHF, MH sensors)
//   time tab              RCComboBox, RERadioGroup, RSM/RWM/RST/RWT/RSN/RWN
//                         ComboBox, Summer/Winter DayTypeRadioGroup, ...,
//                         DateTimeCheckBox, HourEdit ... YearEdit
//   below the tabs        ErrorLabel (red, hidden), SaveOnlyChangesBitBtn,
//                         SendToDeviceAllBitBtn, SaveToFileBitBtn, CancelBitBtn
// Radio groups are TRadioGroup (radiogroup.h). The form is created once at
// start-up, before the session's items are first made (session.h): they are
// bound to its controls. It knows no session: the session sees it as its
// SettingsView, and the commands that show it wait for the operator's
// actions on it (its three buttons hand theirs to a waiting command).
#include <QDialog>
#include <QString>

#include "settingsview.h"
#include "windowcalls.h"
#include "windowgate.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TRadioGroup;

namespace conf {

class TRegsInfoForm : public QDialog, public SettingsView {
    Q_OBJECT
public:
    // `calls` (null: its callers are on the window's thread) takes the work
    // of its SettingsView to the window's thread.
    explicit TRegsInfoForm(QWidget* parent = nullptr, WindowCalls* calls = nullptr);
    ~TRegsInfoForm() override;

    // Folders and fitting: sets ProtocolDir and SaveDialog1's folder below
    // `programDir` (ending in a separator), creates "Config" and "Protocol"
    // when missing (failures ignored) and fits the form into the screen's
    // work area (centred when it fits, else shrunk and put at the top).
    void FormCreate(const QString& programDir);
    // Fitting alone, against a given work area.
    void FitToWorkArea(const QRect& workArea);

    // The "Protocol" folder below the program folder, ending in "/".
    QString ProtocolDir;
    QFileDialog* SaveDialog1 = nullptr;

    // The three buttons that a command carries out: each hands its action to
    // the command that waits for one (NextAction); while none waits (the
    // last action is still being carried out) a press does nothing.
    void SendToDeviceAllBitBtnClick();
    void SaveOnlyChangesBitBtnClick();
    void SaveToFileBitBtnClick();
    // Whether a command waits for the operator's next action.
    bool WaitsForAction() const { return bool(m_waiting); }

    // Time-tab handlers (also called directly by the summer-time reader and
    // the settings dialog runner).
    // Enables the date or the weekday controls of the sender's season.
    void SummerDayTypeRadioGroupClick(QObject* sender);
    // Renames the sender season's first/last choices to suit the weekday.
    void SummerWeakDayComboBoxChange(QObject* sender);
    // Enables the clock controls according to DateTimeCheckBox.
    void DateTimeCheckBoxClick();
    // A parameter label was clicked: focus its control.
    void PZHLabelClick(QObject* sender);

    // SettingsView: its controls by name, its error label, its sheets.
    bool Has(const std::string& name) override;
    int ChoiceIndex(const std::string& name) override;
    void SetChoice(const std::string& name, int index) override;
    void AnnounceChoice(const std::string& name) override;
    QString Text(const std::string& name) override;
    void SetText(const std::string& name, const QString& text) override;
    void SetVisible(const std::string& name, bool visible) override;
    bool Ticked(const std::string& name) override;
    void Focus(const std::string& name) override;
    // The control named after the parameter (name + "Edit", "ComboBox",
    // "RadioGroup" or "CheckBox").
    void FocusParam(const std::string& name) override;
    void ShowValidationError(const QString& text) override;
    void HideValidationError() override;
    FormAction NextAction() override;
    void CloseForWrite() override;
    void SetWriteChangesEnabled(bool enabled) override;
    QString ValidationErrorText() override;
    QString ProtocolFolder() override;
    // Shows or hides a tab sheet (by objectName) in its page control: a
    // hidden sheet is out of the page control, a shown one back at its place.
    bool SetSheetVisible(const QString& sheetName, bool visible) override;
    bool IsSheetVisible(const QString& sheetName) const;
    QWidget* Sheet(const QString& sheetName) const;

    // The rows that were skipped because an earlier row already made the
    // same control.
    const QStringList& SkippedRows() const;

    QTabWidget* CfgPageControl = nullptr;
    QLabel* ErrorLabel = nullptr;
    QPushButton* SaveOnlyChangesBitBtn = nullptr;
    QPushButton* SendToDeviceAllBitBtn = nullptr;
    QPushButton* SaveToFileBitBtn = nullptr;
    QPushButton* CancelBitBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    Impl* d;
    WindowCalls* m_calls;
    WidgetControls m_controls;
    // The command waiting for the operator's next action, if one waits.
    WindowCalls::Answer<FormAction> m_waiting;
    // Shown by NextAction() and not closed since.
    bool m_shownForCommand = false;
    // The operator closed it while no command waited (the last action was
    // being carried out).
    bool m_closedMeanwhile = false;
    bool m_closingForWrite = false;
    void onWindow(const std::function<void()>& work);
    void post(std::function<void()> work);
    void showSheet(const QString& sheetName, bool visible);
    void offer(FormAction action);
    void prepareForEditing();
    void buildTabs();
    void buildTimeTab(QWidget* sheet);
};

} // namespace conf
