// The status display under a post that polls back to back: a status report
// that repeats what is shown changes no widget (no new style sheet, text or
// tool tip), a change shows at once, and an edited distribution file takes
// effect at the next poll.
#include "cp1251.h"
#include "ldrig.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

#include <map>

using namespace ldtest;

namespace {

// Counts the events of one kind that reach each watched widget.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, const QList<QWidget*>& widgets) : m_type(type)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    int count(const QWidget* w) const
    {
        const auto it = m_counts.find(w);
        return it == m_counts.end() ? 0 : it->second;
    }
    void clear() { m_counts.clear(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == m_type)
            ++m_counts[o];
        return false;
    }

private:
    QEvent::Type m_type;
    std::map<const QObject*, int> m_counts;
};

} // namespace

class TstLdStatus : public QObject {
    Q_OBJECT
private slots:
    void repeatedStatusChangesNoWidget();
    void distributionFileFollowed();
};

void TstLdStatus::repeatedStatusChangesNoWidget()
{
    DeskRig rig;
    const vaxtest::ExpectBoxes expected {{"Введите госномер и нажмите Начать сессию"}};   // readiness without a session
    rig.sim(1).setReadiness(true);
    rig.sim(1).setSemiAuto(true);
    rig.start();
    auto label = [&](const char* name) { return rig.find<QLabel>(QLatin1String(name)); };
    auto colour = [&](const char* name) { return label(name)->property("bgColor").value<QColor>(); };
    QTRY_COMPARE_WITH_TIMEOUT(colour("pCW1"), QColor(0, 255, 0), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.w->statusPanelText(1), QStringLiteral("Готов"), 5000);
    QCOMPARE(label("pSost1")->text(), QStringLiteral("Норма"));

    QLabel* const panel = label("statBarPanel1");
    const QList<QWidget*> watched = {label("pSost1"), label("pRegim1"), label("pOdor1"), label("pCW1")};
    EventCounter styles(QEvent::StyleChange, watched);
    EventCounter tips(QEvent::ToolTipChange, {panel});
    const QString sheet = label("pSost1")->styleSheet();

    // Ten more polls, each telling the same state, lamps and message.
    const int from = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled >= from + 10, 10000);
    for (QWidget* w : watched)
        QVERIFY2(styles.count(w) == 0, qPrintable(w->objectName()));
    QCOMPARE(tips.count(panel), 0);
    QCOMPARE(label("pSost1")->styleSheet(), sheet);

    // A change shows at once, and only once.
    rig.sim(1).setReadiness(false);
    QTRY_COMPARE_WITH_TIMEOUT(colour("pCW1"), QColor(192, 192, 192), 5000);
    QCOMPARE(colour("pOdor1"), QColor(192, 192, 192));
    QCOMPARE(colour("pRegim1"), QColor(0, 255, 0));
    const int after = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled >= after + 10, 10000);
    QCOMPARE(styles.count(label("pCW1")), 1);
    QCOMPARE(styles.count(label("pOdor1")), 1);
    QCOMPARE(styles.count(label("pRegim1")), 0);
    QCOMPARE(styles.count(label("pSost1")), 0);

    // The state panel: the link lost and back, one restyle each way.
    styles.clear();
    auto f = rig.sim(1).slave().faults();
    f.silent = true;
    rig.sim(1).slave().setFaults(f);
    QTRY_COMPARE_WITH_TIMEOUT(label("pSost1")->text(), QStringLiteral("Нет связи"), 5000);
    QCOMPARE(colour("pSost1"), QColor(255, 5, 5));
    rig.sim(1).slave().clearFaults();
    QTRY_COMPARE_WITH_TIMEOUT(label("pSost1")->text(), QStringLiteral("Норма"), 5000);
    const int back = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled >= back + 5, 10000);
    QCOMPARE(styles.count(label("pSost1")), 2);
    QCOMPARE(label("pSost1")->styleSheet(), sheet);
}

void TstLdStatus::distributionFileFollowed()
{
    DeskRig rig;
    const QString iniDir = rig.dir.filePath(QStringLiteral("INI"));
    const QString dist = QDir(iniDir).filePath(
        QStringLiteral("Распределение признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini"));
    auto put = [&](const QString& path, const QString& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toCp1251(text));
    };
    put(dist, QStringLiteral("[Button1]\r\nAA=3\r\n"));
    put(QDir(iniDir).filePath(QStringLiteral("Локаторы признаков ! PS-0001 ! PostOdor ! 3.1.7 ! [01_01_2025_00_00_00].ini")),
        QStringLiteral("[Локаторы признаков]\r\nAA=Утечка одоранта\r\n"));
    const vaxtest::ExpectBoxes expected {{"TFormSitPrz"}};
    QStringList asked;
    rig.onAsk = [&](const MsgRequest& r) {
        asked << r.source;
        return int(QMessageBox::No);
    };
    rig.sim(1).setStatusWord(3, 1);          // AA: class 3 in the file
    rig.start();
    auto state = [&] { return rig.find<QLabel>(QStringLiteral("pSost1"))->text(); };
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Авария"), 15000);

    // The file is edited: the next poll takes the classes from it.
    const QDateTime edited = QDateTime::currentDateTime().addSecs(3600);
    auto touch = [&](const QDateTime& t) {
        QFile f(dist);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
    };
    put(dist, QStringLiteral("[Button1]\r\nAA=0\r\n"));
    touch(edited);
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Норма"), 5000);

    // A file put back with its time and size as before looks unchanged to
    // the polls; opening the state-flag window (the operator's look at the
    // files) reads it all the same.
    put(dist, QStringLiteral("[Button1]\r\nAA=2\r\n"));
    touch(edited);
    const int from = rig.w->post(1).reportsHandled;
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).reportsHandled >= from + 10, 10000);
    QCOMPARE(state(), QStringLiteral("Норма"));
    asked.clear();
    rig.button("btSost", 1)->click();
    QCOMPARE(asked, QStringList{QStringLiteral("TFormSitPrz")});
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("Предупреждение"), 5000);
    QCOMPARE(rig.w->controller(1).severity(), 2);
}

QTEST_MAIN(TstLdStatus)
#include "tst_ldstatus.moc"
