#include "progparams.h"

#include "confstate.h"
#include "parsers.h"
#include "inifile.h"
#include "radiogroup.h"
#include "smalldialogs.h"
#include "transport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace conf {

TProgParamsForm* ProgParamsForm = nullptr;

namespace {
QString g_settingsPath;
const QString kSection = QStringLiteral("rs 232");
const QString kFileName = QStringLiteral("mc_odor_cnf.ini");
} // namespace

QString SettingsFilePath()
{
    if (!g_settingsPath.isEmpty())
        return g_settingsPath;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/VaxoConf/") + kFileName;
}

void SetSettingsFilePath(const QString& path) { g_settingsPath = path; }

void LoadProgramSettings()
{
    IniFile ini(SettingsFilePath());
    ComPortIndex = ini.readInteger(kSection, QStringLiteral("COM Port"), 0);
    if (ini.valueExists(kSection, QStringLiteral("COM Number"))) {
        // The number names the same port whatever else comes and goes.
        const int number = ini.readInteger(kSection, QStringLiteral("COM Number"), 0);
        const auto it = std::find(ComPorts.begin(), ComPorts.end(), number);
        ComPortIndex = (number > 0 && it != ComPorts.end()) ? int(it - ComPorts.begin()) : 0;
    }
    // A delay typed into the file by hand is held to what the dialog accepts.
    DelayReq = std::clamp(ini.readInteger(kSection, QStringLiteral("DelayReq"), 0), kMinDelayReq, kMaxDelayReq);
    TypeMes = ini.readInteger(kSection, QStringLiteral("TypeMes"), 0);
    DoCheck = ini.readInteger(kSection, QStringLiteral("DoCheck"), 1);
    if (DoCheck != 0)
        DoCheck = 1;
}

void SaveProgramSettings()
{
    const QString path = SettingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    ini.writeInteger(kSection, QStringLiteral("COM Port"), ComPortIndex);
    ini.writeInteger(kSection, QStringLiteral("DelayReq"), DelayReq);
    ini.writeInteger(kSection, QStringLiteral("TypeMes"), TypeMes);
    ini.writeInteger(kSection, QStringLiteral("DoCheck"), DoCheck);
    ini.writeInteger(kSection, QStringLiteral("COM Number"), ChosenPortNumber());
    if (!ini.save(path))
        qWarning("Settings file not written: %s", qPrintable(ini.errorString()));
}

TProgParamsForm::TProgParamsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgParamsForm"));
    setWindowTitle(QStringLiteral("Параметры программы"));
    auto* lay = new QVBoxLayout(this);
    DelayReqLabel = new QLabel(QStringLiteral("Задержка между запросами [0-2000], мс:"), this);
    DelayReqLabel->setObjectName(QStringLiteral("DelayReqLabel"));
    DelayReqEdit = new QLineEdit(this);
    DelayReqEdit->setObjectName(QStringLiteral("DelayReqEdit"));
    DelayReqLabel->setBuddy(DelayReqEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(DelayReqLabel);
    row->addWidget(DelayReqEdit);
    lay->addLayout(row);
    DoCheckRadioGroup = new TRadioGroup(QStringLiteral("Проверка конфигурации на допустимость:"), this);
    DoCheckRadioGroup->setObjectName(QStringLiteral("DoCheckRadioGroup"));
    DoCheckRadioGroup->setItems({QStringLiteral("Не проводить"), QStringLiteral("Проводить")});
    lay->addWidget(DoCheckRadioGroup);
    ErMesRadioGroup = new TRadioGroup(QStringLiteral("Сообщение ошибки проверки введенной информации:"), this);
    ErMesRadioGroup->setObjectName(QStringLiteral("ErMesRadioGroup"));
    ErMesRadioGroup->setItems({QStringLiteral("Не показывать"), QStringLiteral("Показывать")});
    lay->addWidget(ErMesRadioGroup);
    // OK checks the entries before it closes the dialog.
    AddOkCancelRow(this, lay, OkBitBtn, CancelBitBtn, QStringLiteral("OkBitBtn"), QStringLiteral("CancelBitBtn"),
                   false);
    connect(OkBitBtn, &QPushButton::clicked, this, &TProgParamsForm::OkBitBtnClick);
    setTabOrder(DelayReqEdit, DoCheckRadioGroup);
    setTabOrder(DoCheckRadioGroup, ErMesRadioGroup);
    setTabOrder(ErMesRadioGroup, OkBitBtn);
    setTabOrder(OkBitBtn, CancelBitBtn);
}

void TProgParamsForm::OkBitBtnClick()
{
    int value = 0;
    if (!TextToInt(DelayReqEdit->text(), value)) {
        ShowErrorDialog(QStringLiteral("Ошибка при вводе задержки между запросами!"));
        DelayReqEdit->setFocus();
        return;
    }
    if (value < kMinDelayReq || value > kMaxDelayReq) {
        ShowErrorDialog(QStringLiteral("Задержка между запросами должна быть в диапазоне [0-2000] мс !"));
        DelayReqEdit->setFocus();
        return;
    }
    const int typeMes = ErMesRadioGroup->itemIndex();
    if (typeMes != 0 && typeMes != 1) {
        ShowErrorDialog(QStringLiteral("Выберите, показывать ли сообщения об ошибках проверки введенной информации!"));
        ErMesRadioGroup->setFocus();
        return;
    }
    DelayReq = value;
    TypeMes = typeMes;
    DoCheck = DoCheckRadioGroup->itemIndex();
    accept();
}

} // namespace conf
