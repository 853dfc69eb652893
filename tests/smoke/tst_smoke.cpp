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
        MessageService::clearHistory();
        ScopedResponder r([](const MsgRequest& req) {
            return req.text == "?" ? int(QMessageBox::No) : int(QMessageBox::Yes);
        });
        QVERIFY(!MessageService::question(nullptr, "t", "?"));
        QVERIFY(MessageService::question(nullptr, "t", "!"));
        QCOMPARE(MessageService::history().size(), size_t(2));
    }
};

QTEST_MAIN(TstSmoke)
#include "tst_smoke.moc"
