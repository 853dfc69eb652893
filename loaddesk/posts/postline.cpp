#include "postline.h"

#include "ldlinkoptions.h"
#include "modbusbox.h"

#include <QObject>
#include <QPointer>
#include <climits>

namespace ld {

namespace {

class SerialPostLine : public PostLine {
public:
    bool open(uint32_t port, uint32_t baud, const LinkParams& params) override
    {
        if (m_portOpen) {                     // a port left from an earlier connection
            m_link.ClosePort();
            m_portOpen = false;
        }
        ComHandle h = OpenComPort(int(port), int(baud), 8, 0, 0, 64000, 64000, 1, 0);
        if (!h)
            return false;
        m_link.portNumber = int(port);
        m_link.reopen = false;
        m_link.openTimeout = 1000;
        m_link.dataBits = 8;
        m_link.parity = 0;
        m_link.stopBits = 0;
        m_link.handle = h;
        params.applyTo(m_link);
        m_link.abortFlag = false;
        m_link.finishFlag = false;
        m_portOpen = true;
        return true;
    }

    PostWorker* startWorker(int post, DataImage* image, const QString& dbFile, QObject* receiver,
                            std::function<void(PostWorker*, int)> onReport,
                            std::function<void(PostWorker*)> onEnded) override
    {
        auto* w = new TmyThread(post);
        w->setLink(&m_link);
        w->setImage(image);
        w->setDatabaseFile(dbFile);
        QObject::connect(w, &TmyThread::reported, receiver,
                         [wp = QPointer<TmyThread>(w), onReport = std::move(onReport)](int result) {
                             if (wp)
                                 onReport(wp.data(), result);
                         },
                         Qt::QueuedConnection);
        QObject::connect(w, &QThread::finished, receiver,
                         [wp = QPointer<TmyThread>(w), onEnded = std::move(onEnded)] {
                             if (wp)
                                 onEnded(wp.data());
                         },
                         Qt::QueuedConnection);
        w->queueCommand(CmdIdent);
        w->start(QThread::LowPriority);
        if (!w->isRunning()) {
            // The system could not make the thread (out of threads or memory
            // for a moment): the port is let go, as after a port that did
            // not open.
            delete w;
            m_link.ClosePort();
            m_link.abortFlag = false;
            m_portOpen = false;
            return nullptr;
        }
        return w;
    }

    void stop(PostWorker* worker) override
    {
        if (auto* w = static_cast<TmyThread*>(worker)) {
            w->requestStop();
            // An exchange ends at its next check of the abort flag: about one
            // reply time-out plus the pause.
            w->stopAndJoin(ULONG_MAX);
        }
        m_link.ClosePort();
        m_link.abortFlag = false;
        m_link.finishFlag = false;
        m_portOpen = false;
    }

    void release(PostWorker* worker) override
    {
        // Its last report may still wait in the event queue: it is freed after that.
        if (auto* w = static_cast<TmyThread*>(worker))
            w->deleteLater();
    }

    void discard(PostWorker* worker) override { delete static_cast<TmyThread*>(worker); }

private:
    modbusbox m_link{PostLinkOptions()};
    bool m_portOpen = false;
};

} // namespace

std::unique_ptr<PostLine> serialPostLine()
{
    return std::make_unique<SerialPostLine>();
}

} // namespace ld
