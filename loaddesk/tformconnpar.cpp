#include "tformconnpar.h"

#include "question.h"
#include "suplfunc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <tuple>

#include <algorithm>
#include <climits>

namespace ld {

TFormConn_Par::TFormConn_Par(const PostSettings& post1, const PostSettings& post2, QWidget* parent)
    : QDialog(parent), m_p1(post1), m_p2(post2)
{
    setObjectName(QStringLiteral("FormConn_Par"));
    setWindowTitle(QStringLiteral("Параметры связи с контроллерами"));
    auto* top = new QVBoxLayout(this);
    // Why a post is not connected: the values of the settings file it
    // cannot run with (shown in their fields as written).
    lblRefused = new QLabel(this);
    lblRefused->setObjectName(QStringLiteral("lblRefused"));
    lblRefused->setTextFormat(Qt::PlainText);
    lblRefused->setWordWrap(true);
    lblRefused->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblRefused->hide();
    top->addWidget(lblRefused);
    auto* cols = new QHBoxLayout;
    top->addLayout(cols);
    // Digits, Backspace, "%" and "'" pass; every other character is dropped.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9%']*")), this);
    auto column = [&](int n, QComboBox*& port, QComboBox*& addr, QComboBox*& baud, QLineEdit*& wait,
                      QLineEdit*& next, QLineEdit*& rpt, QLineEdit*& pause) {
        const QString d = QString::number(n);
        auto* box = new QGroupBox(n == 1 ? QStringLiteral("Наливной пост №1") : QStringLiteral("Наливной пост №2"), this);
        auto* g = new QGridLayout(box);
        int r = 0;
        auto combo = [&](QComboBox*& c, const char* base, const QString& label) {
            c = new QComboBox(box);
            c->setObjectName(QLatin1String(base) + d);
            g->addWidget(new QLabel(label, box), r, 0);
            g->addWidget(c, r++, 1, 1, 2);
        };
        combo(port, "cbPort", QStringLiteral("Порт подключения"));
        for (int i = 1; i <= 32; ++i)
            port->addItem(QStringLiteral("COM%1").arg(i));
        combo(addr, "cbAddr", QStringLiteral("Адрес устройства %1").arg(n));
        for (int i = 1; i <= 247; ++i)
            addr->addItem(QString::number(i));
        combo(baud, "cbBoud", QStringLiteral("Скорость обмена"));
        auto edit = [&](QLineEdit*& e, const char* base, const QString& label, int maxLen, const QString& unit) {
            e = new QLineEdit(box);
            e->setObjectName(QLatin1String(base) + d);
            e->setMaxLength(maxLen);
            e->setProperty("typedLength", maxLen);   // what a typed value may take
            e->setValidator(digits);
            g->addWidget(new QLabel(label, box), r, 0);
            g->addWidget(e, r, 1);
            g->addWidget(new QLabel(unit, box), r++, 2);
        };
        edit(wait, "eTimeWait", QStringLiteral("Время ожидания первого\nбайта ответа (1...120)"), 3, QStringLiteral("c"));
        edit(next, "eTimeNext", QStringLiteral("Время ожидания следующих\nбайтов ответа (55...5000)"), 4,
             QStringLiteral("мс"));
        edit(rpt, "eRpt", QStringLiteral("Количество попыток обмена"), 4, QString());
        edit(pause, "ePause", QStringLiteral("Пауза между запросами\n (10...10000)"), 5, QStringLiteral("мс"));
        cols->addWidget(box);
    };
    column(1, cbPort1, cbAddr1, cbBoud1, eTimeWait1, eTimeNext1, eRpt1, ePause1);
    column(2, cbPort2, cbAddr2, cbBoud2, eTimeWait2, eTimeNext2, eRpt2, ePause2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("Принять"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    top->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (BitBtn1Click())
            accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TFormConn_Par::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    cbPort1->setFocus();
}

void TFormConn_Par::FormShow()
{
    // A stored value is shown whole, also one wider than what the edit takes
    // when typed (then outside its range: "Принять" refuses it by name).
    auto show = [](QLineEdit* e, uint32_t value) {
        const QString text = QString::number(value);
        const int typed = e->property("typedLength").toInt();
        e->setMaxLength(std::max(typed, int(text.size())));
        e->setText(text);
    };
    // A value of the settings file the link cannot run with is shown as
    // written (a list shows no selection).
    auto showWritten = [](QLineEdit* e, const QString& text) {
        e->setMaxLength(std::max(e->property("typedLength").toInt(), int(text.size())));
        e->setText(text);
    };
    auto fill = [&](const PostSettings& s, QComboBox* port, QComboBox* addr, QComboBox* baud, QLineEdit* wait,
                    QLineEdit* next, QLineEdit* rpt, QLineEdit* pause) {
        port->setCurrentIndex(int(s.getPort()) - 1);        // -1 (none) outside 1..32
        addr->setCurrentIndex(int(s.getSlaveAddress()) - 1);
        show(wait, s.getReplyTimeout());
        show(next, s.getByteTimeout());
        show(pause, s.getPause());
        show(rpt, s.getRetries());
        baud->clear();
        for (int b : BaudTable)
            baud->addItem(QString::number(b));
        baud->setCurrentIndex(BaudIndex(int(s.getBaud())));  // none when not in the table
        const std::pair<const char*, QComboBox*> lists[] = {{"Port", port}, {"ModbusAddr", addr}, {"Baudrate", baud}};
        for (const auto& [key, list] : lists)
            if (s.refused.contains(QLatin1String(key)))
                list->setCurrentIndex(-1);
        const std::pair<const char*, QLineEdit*> edits[] = {
            {"ReplyTimeout_sec", wait}, {"ByteTimeout_msec", next}, {"Retries", rpt}, {"Pause_msec", pause}};
        for (const auto& [key, edit] : edits)
            if (s.refused.contains(QLatin1String(key)))
                showWritten(edit, s.refused.value(QLatin1String(key)));
    };
    fill(m_p1, cbPort1, cbAddr1, cbBoud1, eTimeWait1, eTimeNext1, eRpt1, ePause1);
    fill(m_p2, cbPort2, cbAddr2, cbBoud2, eTimeWait2, eTimeNext2, eRpt2, ePause2);
    QStringList why;
    for (int n = 1; n <= 2; ++n)
        for (const QString& t : RefusedTexts(n == 1 ? m_p1 : m_p2))
            why << QStringLiteral("Наливной пост №%1 не подключен: %2").arg(n).arg(t);
    if (!why.isEmpty())
        why << QStringLiteral("Введите допустимые значения и нажмите «Принять».");
    lblRefused->setText(why.join(QLatin1Char('\n')));
    lblRefused->setVisible(!why.isEmpty());
}

QString TFormConn_Par::missingFields() const
{
    // Each list without a selection and each empty edit, by its label and
    // post, with the value stored when it is none of the list's.
    QStringList missing;
    auto stored = [](const PostSettings& s, const char* key, const QString& value) {
        return s.refused.contains(QLatin1String(key)) ? s.refused.value(QLatin1String(key)) : value;
    };
    const std::tuple<QComboBox*, const char*, int> lists[] = {
        {cbPort1, "Порт подключения", 1}, {cbPort2, "Порт подключения", 2},
        {cbAddr1, "Адрес устройства", 1}, {cbAddr2, "Адрес устройства", 2},
        {cbBoud1, "Скорость обмена", 1}, {cbBoud2, "Скорость обмена", 2}};
    for (const auto& [list, label, n] : lists) {
        if (list->currentIndex() >= 0)
            continue;
        const PostSettings& s = n == 1 ? m_p1 : m_p2;
        const QString value = list == cbPort1 || list == cbPort2  ? stored(s, "Port", QStringLiteral("COM%1").arg(s.port))
                              : list == cbAddr1 || list == cbAddr2 ? stored(s, "ModbusAddr", QString::number(s.slaveAddress))
                                                                   : stored(s, "Baudrate", QString::number(s.baud));
        missing << QStringLiteral("%1 поста %2 (%3 нет в списке)").arg(QString::fromUtf8(label)).arg(n).arg(value);
    }
    const std::tuple<QLineEdit*, const char*, int> edits[] = {
        {eTimeWait1, "Время ожидания первого байта ответа", 1}, {eTimeWait2, "Время ожидания первого байта ответа", 2},
        {eTimeNext1, "Время ожидания следующих байтов ответа", 1}, {eTimeNext2, "Время ожидания следующих байтов ответа", 2},
        {ePause1, "Пауза между запросами", 1}, {ePause2, "Пауза между запросами", 2},
        {eRpt1, "Количество попыток обмена", 1}, {eRpt2, "Количество попыток обмена", 2}};
    for (const auto& [edit, label, n] : edits)
        if (edit->text().isEmpty())
            missing << QStringLiteral("%1 поста %2").arg(QString::fromUtf8(label)).arg(n);
    return missing.join(QStringLiteral("; "));
}

bool TFormConn_Par::BitBtn1Click()
{
    const QString missing = missingFields();
    if (!missing.isEmpty()) {
        ShowMsg(2, QStringLiteral("Введены не все параметры"), missing);
        return false;
    }
    auto num = [](QLineEdit* e) {
        bool ok = false;
        const qlonglong v = e->text().toLongLong(&ok);
        if (!ok)
            return 0;                            // a text that does not convert counts as 0
        return int(std::clamp<qlonglong>(v, -1, INT_MAX));   // a stored value too wide stays outside the range
    };
    const int wait1 = num(eTimeWait1), wait2 = num(eTimeWait2), next1 = num(eTimeNext1), next2 = num(eTimeNext2);
    const int rpt1 = num(eRpt1), rpt2 = num(eRpt2), pause1 = num(ePause1), pause2 = num(ePause2);
    struct Check {
        int value, lo, hi;
        const char* name;
    };
    const Check checks[] = {
        {wait1, 1, 120, "Время ожидания первого байта ответа"},
        {next1, 55, 5000, "Время ожидания следующих байтов ответа"},
        {wait2, 1, 120, "Время ожидания первого байта ответа"},
        {next2, 55, 5000, "Время ожидания следующих байтов ответа"},
        {rpt1, 1, 50, "Число попыток обмена"},
        {rpt2, 1, 50, "Число попыток обмена"},
        {pause1, 10, 10000, "Пауза между запросами"},
        {pause2, 10, 10000, "Пауза между запросами"},
    };
    for (const Check& c : checks)
        if (c.value < c.lo || c.value > c.hi) {
            ShowMsg(2, QString::fromUtf8(c.name), QStringLiteral("Параметр вне допустимого диапазона"));
            return false;
        }
    auto store = [](PostSettings& s, QComboBox* port, QComboBox* addr, QComboBox* baud, int wait, int next,
                    int pause, int rpt) {
        s.setSlaveAddress(uint8_t(addr->currentIndex() + 1));
        s.setPort(uint8_t(port->currentIndex() + 1));
        s.setBaud(uint32_t(BaudAt(baud->currentIndex())));
        s.setReplyTimeout(uint32_t(wait));
        s.setByteTimeout(uint32_t(next));
        s.setPause(uint32_t(pause));
        s.setRetries(uint8_t(rpt));
        s.refused.clear();                       // every value passes now
    };
    store(m_p1, cbPort1, cbAddr1, cbBoud1, wait1, next1, pause1, rpt1);
    store(m_p2, cbPort2, cbAddr2, cbBoud2, wait2, next2, pause2, rpt2);
    return true;
}

} // namespace ld
