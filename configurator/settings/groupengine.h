#pragma once
// The settings-group engine: one implementation of the four roles that every
// settings group of the controller has (retry wrapper, reader, validator,
// writer), driven by a description of the group as data.
//
// A group (or one command part of a group, or one instance of a repeated
// group) is a GroupDef: its read command and marker, its write prefix, its
// parameters in the reader's order (each loaded, disabled or hidden), the
// validation and verify orders (of each write command, when it writes more
// than one), ranges, texts and the ending its writer takes after a write. Small hooks cover what a group does beyond the pattern (the
// decimals taken from a reply, a bound that another group keeps). The
// descriptions live in the group table (grouptable.h), one per id.
//
// Every role works in a session (session.h): its link, items, pending writes
// and families.
//
//   wrapper  ReadGroup(s, def, fromDevice, text)
//              from a file text: one reader call, not a last try (unless
//              the def retries file reads too); from the controller: up to
//              three passes, the third one the last try, stop when
//              cancelled.
//   reader   ReadGroupOnce(s, def, fromDevice, text, lastTry): its failure
//              texts show only when it is the last try
//   validator ValidateGroup(s, def)  builds the def's pending write command(s);
//              a value is checked against bounds read at that moment, and a
//              parameter that cannot be reached fails its check.
//   writer   WriteGroup(s, def) sends them and verifies the echo, then
//              ends as the def says (WriteEnding).
// Groups with instances (MF, MC, MH) have one def per instance.
//
// Pending writes (GroupWriteCommands) keep, besides the request and its echo
// key, the parameters and the values that went into the request. The writer
// verifies exactly those values, so a read-back that one command part runs
// after a mismatch cannot make a later part of the same group compare the
// controller's echo with values it never sent.
//
// Only one exchange of a session runs at a time.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace conf {

class BaseElementItem;
struct ParseSource;

// The session's pending writes by family id (WriteState::pendingWrites).
std::map<std::string, PendingWrite>& GroupWriteCommands(Session& s);

// ---- group descriptions -------------------------------------------------------

enum class LoadOp {
    Load,      // LoadFromText
    Disable,   // DisableControl: no value, control cleared and disabled
    Hide,      // HideControl: no value, control and enable box hidden
};

// What the writer does after a successful write exchange (and whether a
// failed one reads the group back).
enum class WriteEnding {
    // After a mismatch, unless the settings came from a file, read back and
    // return the read-back's result; otherwise true.
    ReturnReadBack,
    // After a mismatch, unless from a file, read back; true whatever it gives.
    TrueAfterReadBack,
    // After every successful write, unless from a file, read back; true.
    AlwaysReadBack,
    // After every verification read back, also for settings from a file;
    // return the read-back's result.
    AlwaysReadBackReturn,
    // Never read back (neither after a failed exchange nor a mismatch); true
    // after a successful exchange.
    NoReadBack,
};

struct GroupParam {
    std::string name;
    LoadOp load = LoadOp::Load;
    // Texts; an empty text is never shown (for example the parse failure of
    // a parameter with an enable box, which cannot fail).
    QString parseText;          // reader: the parameter cannot be recognised
    QString inputText;          // validator: the control holds no valid entry
    QString rangeText;          // validator: the value lies outside its bounds
    QString writeMissingText;   // writer: the reply lacks the field
    QString writeDiffersText;   // writer: the controller holds another value
    // Inclusive bounds, checked when hasRange; either bound may come from a
    // function, read at the moment of the check (a bound that depends on the
    // controller or on another group).
    bool hasRange = false;
    double lo = 0.0;
    double hi = 0.0;
    std::function<double(Session&)> loFn;
    std::function<double(Session&)> hiFn;
    // Builds the range text at the moment of the check from the bounds then
    // in force (instead of rangeText): "[0-%d]" of a live upper bound.
    std::function<QString(double lo, double hi)> rangeTextFn;
    // A value below the lower bound gets the input-error text, and the focus
    // stays where it is (a list holds no such entry: only a parameter that
    // cannot be reached, which counts as below, gives one). A value above the
    // upper bound gets the range text after the focus as usual.
    bool belowIsInputError = false;
    // The validator shows this parameter's input and range texts in an error
    // box of its own (whatever TypeMes says), leaves the form's error label
    // alone and moves no focus.
    bool ownErrorBox = false;
    // The write-missing text quotes the controller's own error line: the
    // reply's line that begins with this key (Windows-1251 text of the
    // controller), appended as ' Получена ошибка: "<line>".' when the reply
    // has one.
    QString writeMissingQuote;
    // Runs right after the item has loaded its value (fromDevice: from the
    // controller's reply; otherwise from a configuration file's text): a group
    // that takes an item's decimals from the reply, or empties a value.
    std::function<void(BaseElementItem& item, bool fromDevice)> afterLoad;
    // A field missing from a read (an item without an enable box, which would
    // fail the read): the value that stands in for it (an annotation line of
    // the reply), which the item takes as the controller's value; nullopt
    // fails the read with the parse text. `src` is the reader's source.
    std::function<std::optional<std::int32_t>(const ParseSource& src)> missingOnRead;
    // A field missing from the write reply: true accepts it without a message
    // or a mismatch, and the value sent counts as the controller's
    // (AcceptMissingAlways, AcceptMissingIfLoadedFromFile).
    std::function<bool(const BaseElementItem& item, const SentValue& sent)> missingOnWrite;
    // Runs once the item has passed its checks in the validator, with the
    // command being built and its length before the item was collected.
    std::function<void(BaseElementItem& item, std::string& command, std::size_t before)> afterCheck;
};

// missingOnWrite: a missing field is always accepted, or only for an item
// whose value came from a configuration file.
bool AcceptMissingAlways(const BaseElementItem& item, const SentValue& sent);
bool AcceptMissingIfLoadedFromFile(const BaseElementItem& item, const SentValue& sent);

// One write command of a def: the parameters its validator collects into it,
// in order, and the order its writer verifies them in (empty: the same).
struct WriteCommand {
    std::vector<std::string> validateOrder;
    std::vector<std::string> verifyOrder;
};

struct GroupDef {
    std::string id;             // key of its pending write and of the family
    std::string readCommand;    // "C.BSADIZXRL"; empty: no reader of its own
    std::string marker;         // "\r\n\r\nC"
    bool partialOk = false;
    std::string writePrefix;    // three backslashes + "C."; empty: no validator and writer of its own
    std::string writeMarker;    // "\r\n\r\nC"
    QString readFailText;
    // The reader shows its read-failure text directly, on every pass, instead
    // of through LastTryMessageDlg.
    bool readFailDirect = false;
    QString writeFailText;
    std::vector<GroupParam> params;           // the reader's order
    std::vector<std::string> validateOrder;  // empty: every loaded parameter
    std::vector<std::string> verifyOrder;    // empty: the validation order
    // Two (or more) write commands built by the one validator and sent by the
    // one writer, each with its own pending write (PendingKey): the writer
    // sends the next command also after a mismatch in one before, verifies
    // each, then ends once (one read-back). Empty: one command over
    // validateOrder and verifyOrder.
    std::vector<WriteCommand> commands;
    WriteEnding ending = WriteEnding::TrueAfterReadBack;
    std::string readBackId;     // def whose wrapper reads back; empty: itself
    bool fileReadRetries = false;     // the wrapper makes three passes for a file text too
    // A reply that matched only the partial marker leaves the parameters
    // without values; false: they are loaded from it like from any reply.
    bool partialClearsParams = true;
    // Runs at the start of the validator, after the pending command was emptied.
    std::function<void(Session&)> beforeValidate;

    const GroupParam* param(const std::string& name) const;
    std::vector<std::string> validationNames() const;
    std::vector<std::string> verifyNames() const;
    // The write commands: `commands`, or the one over the orders above.
    std::vector<WriteCommand> writeCommands() const;
};

// The key of a def's k-th write command in GroupWriteCommands: the id for the
// first, id + "#2" for the second.
std::string PendingKey(const GroupDef& def, std::size_t k = 0);

// A description with the commands every group has as a rule: id = the group
// letters, read command letters + "." + field letters, read and write marker
// CR LF CR LF + letters (no partial marker), write prefix three backslashes +
// letters + ".".
GroupDef NewGroupDef(const std::string& letters, const std::string& fieldLetters);
// A loaded parameter with its four texts (parse failure, input error, write
// missing, write differs; an empty text is never shown).
GroupParam LoadedParam(const char* name, const char* parseText, const char* inputText, const char* writeMissingText,
                       const char* writeDiffersText);
// A parameter that every read disables or hides instead of loading it.
GroupParam SkippedParam(const char* name, LoadOp op);

// ---- the four roles ---------------------------------------------------------

bool ReadGroup(Session& s, const GroupDef& def, bool fromDevice, const std::string& text);
// `lastTry`: the pass shows the texts it gives through LastTryMessageDlg.
bool ReadGroupOnce(Session& s, const GroupDef& def, bool fromDevice, const std::string& text, bool lastTry);
bool ValidateGroup(Session& s, const GroupDef& def);
bool WriteGroup(Session& s, const GroupDef& def);

// The highest input number a validator accepts: the controller's, once a
// probe has reached it; 15 until then (so that a configuration can be saved
// without a controller).
int InputNumberBound(const Session& s);

// ---- families for the workflows ---------------------------------------------

// The session's families and defs, by id. A def registered keeps its
// address: it must outlive its registration (the group table's defs live to
// the end of the program). Registering an id again replaces it.
void RegisterFamily(Session& s, const Family& family);
// Registers a def and its roles under its id: the reader when it has a read
// command, the validator and the writer when it has a write prefix. A
// read-back through readBackId finds its def here.
void RegisterDefFamily(Session& s, const GroupDef& def);
const Family* FindFamily(const Session& s, const std::string& id);
const GroupDef* FindGroupDef(const Session& s, const std::string& id);
// Forgets every family, every registered def and every pending write.
void ClearFamilies(Session& s);

// ---- helpers shared by the hand-written families ----------------------------

// Value of a registered integer parameter for a check; an unknown name or an
// item of another class shows the access-error box and gives -1 (the
// assignment checks then skip the row).
std::int32_t CheckedIntValue(Session& s, const std::string& name);

// Records the value an item has just appended to `command` (its length was
// `before` when CollectForWrite was called).
void RecordSent(PendingWrite& pending, BaseElementItem& item, std::size_t before);
// Verifies one sent value against the session's last write reply: 0 as
// sent, 1 missing, 2 the controller holds another value (the item takes it
// over). A value that the controller took is confirmed on its item.
int VerifySent(Session& s, const SentValue& sent);

} // namespace conf
