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

#include <optional>
#include <utility>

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

namespace {

// An item of a list that holds a stored value none of its own items holds.
constexpr int kStoredRole = Qt::UserRole + 1;

// The text a value of the settings file is shown with in its list: the
// list's item that reads the same, else an item of its own at the end.
void selectStored(QComboBox* list, const QString& text)
{
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemData(i, kStoredRole).toBool())
            list->removeItem(i);
    int at = list->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0) {
        list->addItem(text);
        at = list->count() - 1;
        list->setItemData(at, true, kStoredRole);
    }
    list->setCurrentIndex(at);
}

QString postName(int post) { return QStringLiteral("Наливной пост №%1").arg(post); }

} // namespace

std::vector<TFormConn_Par::Field> TFormConn_Par::fields() const
{
    // The lists, then the edits in the order their ranges are checked.
    return {
        {cbPort1, "Port", "Порт подключения", 1, 0, 0},
        {cbPort2, "Port", "Порт подключения", 2, 0, 0},
        {cbAddr1, "ModbusAddr", "Адрес устройства", 1, 0, 0},
        {cbAddr2, "ModbusAddr", "Адрес устройства", 2, 0, 0},
        {cbBoud1, "Baudrate", "Скорость обмена", 1, 0, 0},
        {cbBoud2, "Baudrate", "Скорость обмена", 2, 0, 0},
        {eTimeWait1, "ReplyTimeout_sec", "Время ожидания первого байта ответа", 1, 1, 120},
        {eTimeNext1, "ByteTimeout_msec", "Время ожидания следующих байтов ответа", 1, 55, 5000},
        {eTimeWait2, "ReplyTimeout_sec", "Время ожидания первого байта ответа", 2, 1, 120},
        {eTimeNext2, "ByteTimeout_msec", "Время ожидания следующих байтов ответа", 2, 55, 5000},
        {eRpt1, "Retries", "Число попыток обмена", 1, 1, 50},
        {eRpt2, "Retries", "Число попыток обмена", 2, 1, 50},
        {ePause1, "Pause_msec", "Пауза между запросами", 1, 10, 10000},
        {ePause2, "Pause_msec", "Пауза между запросами", 2, 10, 10000},
    };
}

void TFormConn_Par::FormShow()
{
    for (QComboBox* baud : {cbBoud1, cbBoud2}) {
        baud->clear();
        for (int b : BaudTable)
            baud->addItem(QString::number(b));
    }
    // Every value as the settings file writes it (a refused one as written);
    // an edit shows it whole, also when it is wider than what the edit takes
    // when typed.
    for (const Field& f : fields()) {
        const QString text = StoredText(f.post == 1 ? m_p1 : m_p2, QString::fromLatin1(f.key));
        if (auto* list = qobject_cast<QComboBox*>(f.control)) {
            selectStored(list, text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(f.control)) {
            edit->setMaxLength(std::max(edit->property("typedLength").toInt(), int(text.size())));
            edit->setText(text);
            edit->setProperty("storedText", text);
        }
    }
    QStringList why;
    for (int n = 1; n <= 2; ++n) {
        const PostSettings& s = n == 1 ? m_p1 : m_p2;
        for (const QString& t : RefusedTexts(s))
            why << QStringLiteral("%1 не подключен: %2").arg(postName(n), t);
        // An address no controller can have: the post tries every second
        // and tells it in its message panel.
        if (!s.refused.contains(QStringLiteral("ModbusAddr")) && !SlaveAddressInRange(s.slaveAddress))
            why << QStringLiteral("%1 не подключен: адрес устройства %2 вне допустимого диапазона 1...247")
                       .arg(postName(n))
                       .arg(s.slaveAddress);
    }
    if (!why.isEmpty())
        why << QStringLiteral("Введите допустимые значения и нажмите «Принять».");
    lblRefused->setText(why.join(QLatin1Char('\n')));
    lblRefused->setVisible(!why.isEmpty());
}

bool TFormConn_Par::BitBtn1Click()
{
    // Each value: a list's item, an edit's text. One changed by the operator
    // lies in the dialog's range (an edit's text that does not convert counts
    // as 0); one left as stored is taken when the post connects on it.
    QStringList missing, outside, told;
    const Field* firstOutside = nullptr;
    std::vector<std::pair<const Field*, qint64>> values;
    const std::vector<Field> all = fields();
    for (const Field& f : all) {
        const QString key = QString::fromLatin1(f.key);
        const QString name = QString::fromUtf8(f.name);
        QString shown, why;
        std::optional<qint64> v;
        if (auto* list = qobject_cast<QComboBox*>(f.control)) {
            const int i = list->currentIndex();
            if (i < 0) {
                missing << QStringLiteral("%1 поста %2").arg(name).arg(f.post);
                told << QStringLiteral("%1: %2: не выбрано").arg(postName(f.post), name);
                continue;
            }
            shown = list->itemText(i);
            if (list->itemData(i, kStoredRole).toBool()) {
                v = LinkValue(key, shown);
                if (!v)
                    why = LinkValueError(key, shown);
            } else {
                v = key == QLatin1String("Baudrate") ? qint64(BaudAt(i)) : qint64(i + 1);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(f.control)) {
            shown = edit->text();
            if (shown.isEmpty()) {
                missing << QStringLiteral("%1 поста %2").arg(name).arg(f.post);
                told << QStringLiteral("%1: %2: не введено").arg(postName(f.post), name);
                continue;
            }
            if (shown == edit->property("storedText").toString()) {
                v = LinkValue(key, shown);
                if (!v)
                    why = LinkValueError(key, shown);
            } else {
                bool ok = false;
                const qlonglong typed = shown.toLongLong(&ok);
                const qint64 n = ok ? typed : 0;          // a text that does not convert counts as 0
                if (n >= f.lo && n <= f.hi)
                    v = n;
                else
                    why = QStringLiteral("значение %1 вне допустимого диапазона %2...%3").arg(shown).arg(f.lo).arg(f.hi);
            }
        }
        if (!v) {
            if (!firstOutside)
                firstOutside = &f;
            outside << QStringLiteral("%1 поста %2 (%3)").arg(name).arg(f.post).arg(shown);
            told << QStringLiteral("%1: %2: %3").arg(postName(f.post), name, why);
            continue;
        }
        values.emplace_back(&f, *v);
    }
    if (!missing.isEmpty() || !outside.isEmpty()) {
        // Every value to put right, at once: in the box by name, and with
        // why at the dialog's top.
        told << QStringLiteral("Введите допустимые значения и нажмите «Принять».");
        lblRefused->setText(told.join(QLatin1Char('\n')));
        lblRefused->show();
        if (!missing.isEmpty()) {
            ShowMsg(2, QStringLiteral("Введены не все параметры"), (missing + outside).join(QStringLiteral("; ")));
        } else if (outside.size() == 1) {
            ShowMsg(2, QString::fromUtf8(firstOutside->name), QStringLiteral("Параметр вне допустимого диапазона"));
        } else {
            ShowMsg(2, QStringLiteral("Параметры вне допустимого диапазона"), outside.join(QStringLiteral("; ")));
        }
        return false;
    }
    for (const auto& [f, v] : values)
        SetLinkValue(f->post == 1 ? m_p1 : m_p2, QString::fromLatin1(f->key), v);
    m_p1.refused.clear();                        // every value passes now
    m_p2.refused.clear();
    return true;
}

} // namespace ld
