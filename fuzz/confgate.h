#pragma once
// The gate of a configurator session without windows, for the configurator's
// fuzz targets: every box is answered at once ("Да" to a question), never
// with an empty text; no file is chosen.
#include "fuzzutil.h"
#include "usergate.h"

class AnsweringGate : public conf::UserGate {
public:
    conf::BoxAnswer Ask(const conf::BoxRequest& box) override
    {
        check(!box.text.isEmpty());
        return box.buttons == conf::BoxButtons::YesNo ? conf::BoxAnswer::Yes : conf::BoxAnswer::Ok;
    }
    void Progress(conf::ExchangeStep, int, bool) override {}
    QString ChooseFile(conf::FileChoice, const QString&) override { return {}; }
};
