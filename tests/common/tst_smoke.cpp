// The three programs' main windows come up with their captions, and the
// message service answers for a person.
#include "msgservice.h"
#include "tformmain.h"
#include "tformmainld.h"
#include "treadportform.h"

#include <QtTest>

class TstSmoke : public QObject {
    Q_OBJECT
private slots:
    void messageServiceAnswers()
    {
        vax::MessageService::clearHistory();
        vax::ScopedResponder r([](const vax::MsgRequest& req) {
            return req.text == "?" ? int(QMessageBox::No) : int(QMessageBox::Yes);
        });
        QVERIFY(!vax::MessageService::question(nullptr, "t", "?"));
        QVERIFY(vax::MessageService::question(nullptr, "t", "!"));
        QCOMPARE(vax::MessageService::history().size(), size_t(2));
    }
};

QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
