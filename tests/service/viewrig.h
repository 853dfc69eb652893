#pragma once
// An archive view over records of the test's own, shown offscreen.
#include "archrec.h"
#include "arhviews.h"

#include <QByteArray>
#include <QCoreApplication>
#include <memory>

// Builds, shows and returns a view (closed by the caller's scope).
inline std::unique_ptr<svc::TArchiveView> showView(int archive, QByteArray& recs, DatHeader& h, uint8_t adjusted,
                                                   const svc::ViewContext& ctx = {})
{
    std::unique_ptr<svc::TArchiveView> v(svc::CreateArchiveView(archive, nullptr, ctx));
    v->setData(&recs, &h, adjusted);
    v->show();
    QCoreApplication::processEvents();
    return v;
}

// The header of a work file of `archive` holding `count` records.
inline DatHeader header(int archive, uint32_t count)
{
    DatHeader h = DatHeader::forArchive(archive, 1);
    h.recordCount = count;
    return h;
}
