#pragma once
// A post's line to its controller: its port and the worker that talks over
// it. The post controller opens the port, starts a worker on it, stops the
// worker and closes the port through this interface; the serial line
// (serialPostLine()) opens a COM port and runs a worker thread (TmyThread)
// on it. Another line may take its place (one whose worker its owner steps).
#include "ldregmap.h"
#include "locthread.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace ld {

class PostLine {
public:
    virtual ~PostLine() = default;
    // Opens the port with the baud rate given (a port left open by an earlier
    // connection is closed first) and sets the link up with `params`; false
    // when the port cannot be opened.
    virtual bool open(uint32_t port, uint32_t baud, const LinkParams& params) = 0;
    // Starts a worker of post `post` on the open port, over the post's data
    // image and database, with the identification (command 0) queued as its
    // first step. Its reports reach onReport on the receiver's thread, queued
    // (never after the receiver is gone, nor for a worker already freed);
    // onEnded, likewise, once the worker has ended (after requestFinish() or
    // a stop). Null, with the port closed, when the worker could not be
    // started.
    virtual PostWorker* startWorker(int post, DataImage* image, const QString& dbFile, QObject* receiver,
                                    std::function<void(PostWorker*, int)> onReport,
                                    std::function<void(PostWorker*)> onEnded) = 0;
    // Stops the worker (if any), joins it and closes the port.
    virtual void stop(PostWorker* worker) = 0;
    // A stopped worker is freed once its last report has been taken.
    virtual void release(PostWorker* worker) = 0;
    // A stopped worker is freed at once (its owner goes).
    virtual void discard(PostWorker* worker) = 0;
};

// The line over a serial port of this machine.
std::unique_ptr<PostLine> serialPostLine();

} // namespace ld
