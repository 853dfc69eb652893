// The settings groups of tabs C and S against the simulated controller: for
// every group or command part the exact write request and echo key, each
// bound and its neighbour outside with the exact text and focus, input
// errors, the ending after a mismatch (also when the read-back fails) and
// after a failed write; the readers' partial markers, missing fields and the
// decimals of group CO; and the whole road over every built group in the
// fixed orders, with a configuration file saved and loaded again.
#include "flowrig.h"

#include "configfile.h"
#include "cp1251.h"
#include "ident.h"
#include "groupch.h"
#include "groupco.h"
#include "groupcp.h"
#include "groupmp.h"
#include "groupsi.h"
#include "groupss.h"

using namespace conf;

using namespace flow;

namespace {

const QString kNoText;

// The read family that loads the parameters a write id sends.
QString ReadIdOf(const QString& writeId)
{
    if (writeId == u"SC1" || writeId == u"SC2")
        return QStringLiteral("SC");
    if (writeId == u"SI1" || writeId == u"SI2")
        return QStringLiteral("SI");
    return writeId;
}

} // namespace

// The cases of this test class, with their helpers.
class GroupsCSCases : public flow::FlowCases {
public:
    const Family& FamilyOf(const QString& id)
    {
        const Family* f = FindFamily(session(), id.toStdString());
        if (!f)
            qFatal("no family %s", qPrintable(id));
        return *f;
    }

    const PendingWrite& Pending(const QString& id) { return GroupWriteCommands(session())[id.toStdString()]; }

    // Request lines the controller got since `from`, as the engine's pending
    // command (without its CR).
    QByteArray Cmd(const QString& id)
    {
        const std::string& c = Pending(id).command;
        return QByteArray::fromStdString(c.empty() ? c : c.substr(0, c.size() - 1));
    }

    // Read requests of every engine-described family, in the read order.
    QList<QByteArray> DefReads();
    // Pending write requests of every engine-described family, in the write order.
    QList<QByteArray> DefWrites();
    bool ReadEverything();

public:
    QLineEdit* EditOf(const QString& name)
    {
        return form().findChild<QLineEdit*>(name + QStringLiteral("Edit"));
    }

    QCheckBox* BoxOf(const QString& name)
    {
        return form().findChild<QCheckBox*>(name + QStringLiteral("EnableCheckBox"));
    }

    bool ReadId(const QString& id)
    {
        return FamilyOf(id).read(session(), true, std::string());
    }

    // Reads the group of `readId` from the controller, types `typed` into
    // parameter `name` and validates write id `id` for "Записать изменения";
    // false where a step fails. The port stays open.
    bool TypedChange(const QString& readId, const QString& id, const QString& name, const QString& typed)
    {
        // Each step short-circuits: a failed link skips the read, and a failed read leaves the
        // edit untouched. The port is not closed here, so the caller's following write goes out on
        // the same link.
        if (!OpenDeviceLink(session()) || !ReadId(readId))
            return false;
        EditOf(name)->setText(typed);
        // Changes mode comes after the typing. The pending command then holds only the values that
        // differ from what the controller gave, so callers can compare it against a single-field
        // request.
        SetWriteChangesMode(session());
        return FamilyOf(id).validate(session());
    }

    // Fast failures (see QuickFailures; the gap limit stays as it is).
    void FastFailures(confsim::ConfSim& sim)
    {
        QuickFailures(sim, session(), false);
    }
};

// QTest runs the private slots below in declaration order. Each data-driven slot runs once per row
// of its _data slot, with init and cleanup around every run.
class TstGroupsCS : public QObject, public GroupsCSCases {
    Q_OBJECT
private slots:
    void init()
    {
        // The program as it starts: every group this build has takes part.
        beginFlowCase(true);
        // Clean enable boxes for every test.
        form().hide();
    }
    // QTest calls cleanup after every test function, also after a failed QVERIFY or QCOMPARE.
    // endFlowCase therefore runs even when a case stops early.
    void cleanup() { endFlowCase(); }

    void bounds_data();
    void bounds();
    void writeRequests_data();
    void writeRequests();
    void endings_data();
    void endings();
    void failedWrite_data();
    void failedWrite();
    void coReadsBackAfterEveryWrite();
    void coDecimalsFromReply_data();
    void coDecimalsFromReply();
    void missingFields_data();
    void missingFields();
    void partialMarkers();
    void partialMarkersMLandMP_data();
    void partialMarkersMLandMP();
    void quotedControllerLines_data();
    void quotedControllerLines();
    void outletPulseZeroIsEmpty();
    void mpPart2ReadFailureOnEveryPass();
    void untouchedRealNotRewritten();
    void secondPartVerifiesOnlyWhatItSent_data();
    void secondPartVerifiesOnlyWhatItSent();
    void readAllInFixedOrder();
    void writeAllAndChangesInFixedOrder();
    void configurationFileRoundTrip();
};

// ---- validation ------------------------------------------------------------------

// Each bound and its neighbour outside. A row names the write id, the
// parameter, the text typed into its edit, and the text the form then shows
// after "Запись не выполнена! " (empty: the value passes). A value error
// moves the focus to the parameter's edit; an input error leaves it.
void TstGroupsCS::bounds_data()
{
    // Every row becomes one run of bounds(). The id column picks the family to validate; ReadIdOf
    // turns it into the family to read first.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("ownBox");   // the text in an error box of its own instead

    // Passing rows expect no text and no focus move. The row name is "NAME typed", for example
    // "COD 500".
    auto pass = [](const char* id, const char* name, const char* typed) {
        QTest::addRow("%s %s", name, typed) << QString::fromLatin1(id) << QString::fromLatin1(name)
                                            << QString::fromUtf8(typed) << QString() << false << false;
    };
    // Range failures are the only rows with focus set, because a value error moves the focus to
    // the parameter's edit.
    auto range = [](const char* id, const char* name, const char* typed, const char* text) {
        QTest::addRow("%s %s", name, typed) << QString::fromLatin1(id) << QString::fromLatin1(name)
                                            << QString::fromUtf8(typed) << QString::fromUtf8(text) << true << false;
    };
    // Input errors keep the focus where it was. The quotes in the row name make an empty typed
    // text show as "COI ''".
    auto input = [](const char* id, const char* name, const char* typed, const char* text) {
        QTest::addRow("%s '%s'", name, typed) << QString::fromLatin1(id) << QString::fromLatin1(name)
                                              << QString::fromUtf8(typed) << QString::fromUtf8(text) << false << false;
    };
    // The text is taken as a QByteArray here so that Bound::text can be passed as it is. These
    // rows expect the text in a separate box, with the form's error line untouched.
    auto own = [](const char* id, const char* name, const char* typed, const QByteArray& text) {
        QTest::addRow("%s '%s'", name, typed) << QString::fromLatin1(id) << QString::fromLatin1(name)
                                              << QString::fromUtf8(typed) << QString::fromUtf8(text) << false << true;
    };

    // A parameter's bounds pass; the neighbour outside each gets the range
    // text (in an error box of its own where ownBox).
    struct Bound {
        const char* id;
        const char* name;
        const char* lo;
        const char* below;
        const char* hi;
        const char* above;
        QByteArray text;
        // Only the SI rows that set this flag get their failures checked in a box of their own;
        // every other row uses the form's error line.
        bool ownBox = false;
    };
    // Each Bound yields four rows: two passing bounds and two failing neighbours. For example,
    // {CO, COD, 500, 499.99, 1200, 1200.01} gives passes at 500 and 1200 and range errors at
    // 499.99 and 1200.01.
    auto addBounds = [&](std::initializer_list<Bound> rows) {
        for (const Bound& b : rows) {
            pass(b.id, b.name, b.lo);
            pass(b.id, b.name, b.hi);
            if (b.ownBox) {
                own(b.id, b.name, b.below, b.text);
                own(b.id, b.name, b.above, b.text);
            } else {
                range(b.id, b.name, b.below, b.text.constData());
                range(b.id, b.name, b.above, b.text.constData());
            }
        }
    };
    // "Значение <words><where><tail>".
    auto value = [](const char* words, const char* where, const char* tail) {
        // The pieces are concatenated as UTF-8 bytes, which the row lambdas later decode with
        // fromUtf8. For example, value("мощности залпа", siWhere, "[1-25] !") yields the full SI
        // text for SIB.
        return QByteArray("Значение ") + words + where + tail;
    };

    // CO
    addBounds({
        {"CO", "COD", "500", "499.99", "1200", "1200.01",
         "Значение плотности одоранта в пункте \"Параметры одорирования\" должно быть в диапазоне [500-1200] г/дм3!"},
        {"CO", "COI", "0", "-0.1", "50", "50.1",
         "Значение входной концентраци серы в пункте \"Параметры одорирования\" должно быть в диапазоне [0-50] "
         "мг/м3!"},
        {"CO", "COC", "1", "0", "99999", "100000",
         "Значение выходной концентрации одоранта в пункте \"Параметры одорирования\" должно быть в диапазоне "
         "[1-99999] мг/м3!"},
    });
    // An empty edit is an input error, not a range error, even for COI, whose lower bound is 0.
    // "1e" has an exponent mark with no digits after it.
    input("CO", "COI", "", "Ошибка при вводе входной концентраци серы в пункте \"Параметры одорирования\"!");
    input("CO", "COD", "1e", "Ошибка при вводе плотности одоранта в пункте \"Параметры одорирования\"!");
    // CH
    addBounds({
        {"CH", "CHH", "0", "-1", "60", "60.5",
         "Значение параметра \"Температура отключения\" в пункте \"Параметры подогревателя\" должно быть в диапазоне "
         "[0-60] град.Цельсия!"},
        {"CH", "CHL", "0", "-1", "50", "50.5",
         "Значение параметра \"Температура включения\" в пункте \"Параметры подогревателя\" должно быть в диапазоне "
         "[0-50] град.Цельсия!"},
    });
    input("CH", "CHL", "", "Ошибка при вводе параметра \"Температура включения\" в пункте \"Параметры подогревателя\"!");
    // CP
    addBounds({
        {"CP", "CPF", "1", "0.9", "300000", "300000.5",
         "Значение параметра \"Часовой расход\" в пункте \"Параметры режима Полуавтомат\" должно быть в диапазоне "
         "[1-300000] м3/час!"},
        {"CP", "CPI", "500", "499", "600000", "600001",
         "Значение параметра \"Период обновления\" в пункте \"Параметры режима Полуавтомат\" должно быть в диапазоне "
         "[500-600000] мс!"},
    });
    const char* cpiInput = "Ошибка при вводе параметра \"Период обновления\" в пункте \"Параметры режима Полуавтомат\"!";
    // The integer parameter CPI rejects exponent notation: "5e2" is an input error, not the value
    // 500.
    input("CP", "CPI", "5e2", cpiInput);
    input("CP", "CPI", "", cpiInput);
    // SS
    addBounds({
        {"SS", "SSH", "10", "9", "2500", "2501",
         "Значение верхнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\" должно быть в диапазоне "
         "[10-2500] мм!"},
        {"SS", "SSL", "5", "4", "2495", "2496",
         "Значение нижнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\" должно быть в диапазоне "
         "[5-2495] мм!"},
    });
    input("SS", "SSH", "",
          "Ошибка при вводе верхнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\"!");
    // SSL takes only whole millimetres, so "12.5" is an input error rather than a value inside
    // [5-2495].
    input("SS", "SSL", "12.5",
          "Ошибка при вводе нижнего уровня сигнализации в пункте \"Уровни сигнализации уровнемера\"!");
    // SF: part 1 texts end in " мс!", part 2 in " !"; SFS goes to 900000.
    const char* sfWhere = " в пункте \"Настройки узла наполнения мерной трубки\" должно быть в диапазоне ";
    addBounds({
        {"SF1", "SFP", "2", "1", "10000", "10001", value("длительности импульса", sfWhere, "[2-10000] мс!")},
        {"SF1", "SFA", "2", "1", "600000", "600001", value("длительности паузы", sfWhere, "[2-600000] мс!")},
        {"SF1", "SFS", "100", "99", "900000", "900001",
         value("времени стабилизации уровня", sfWhere, "[100-900000] мс!")},
        {"SF1", "SFT", "10", "9", "1200", "1201", value("максимальной длительности", sfWhere, "[10-1200] мс!")},
        {"SF2", "SFU", "1", "0", "2000", "2001", value("максимального количества импульсов", sfWhere, "[1-2000] !")},
        {"SF2", "SFB", "1", "0", "25", "26", value("мощности залпа", sfWhere, "[1-25] !")},
        {"SF2", "SFJ", "1", "0", "200", "201", value("длины серии наполнения в РУ", sfWhere, "[1-200] !")},
        {"SF2", "SFD", "0", "-1", "25", "26", value("коэффициента декомпрессии", sfWhere, "[0-25] !")},
    });
    // A value in the middle of SFS's range must pass as well, not only the two bounds.
    pass("SF1", "SFS", "500000");
    input("SF1", "SFP", "",
          "Ошибка при вводе длительности импульса в пункте \"Настройки узла наполнения мерной трубки\"!");
    input("SF2", "SFD", "x",
          "Ошибка при вводе коэффициента декомпрессии в пункте \"Настройки узла наполнения мерной трубки\"!");
    // SC
    const char* scWhere = " в пункте \"Параметры контроля и калибровки\" должно быть в диапазоне ";
    addBounds({
        {"SC1", "SCD", "1", "0", "10000", "10001", value("порога детектора протока", scWhere, "[1-10000] !")},
        {"SC1", "SCV", "1", "0", "10000", "10001",
         value("начального объема детектора протока", scWhere, "[1-10000] м3 !")},
        {"SC1", "SCM", "0", "-1", "100000", "100001", value("допустимой протечки", scWhere, "[0-100000] мг/час !")},
        {"SC1", "SCX", "-100000", "-100001", "100000", "100001",
         value("выбега компенсации протечки", scWhere, "[-100000 - 100000] мг/час !")},
        {"SC1", "SCL", "0", "-1", "7500", "7501", value("минимальной дозы", scWhere, "[0-7500] мг !")},
        {"SC2", "SCI", "0", "-1", "86400", "86401",
         value("Мах. интервала без контроля дозы", scWhere, "[0-86400] мин !")},
        {"SC2", "SCK", "1", "0", "10000", "10001",
         value("максимального количества доз без контроля", scWhere, "[1-10000] !")},
        {"SC2", "SCO", "0", "-1", "50", "51", value("допустимого отклонения часовых данных", scWhere, "[0-50] % !")},
    });
    // SCM is an integer parameter, so a fraction fails as input, not as a range error.
    input("SC1", "SCM", "1.5", "Ошибка при вводе допустимой протечки в пункте \"Параметры контроля и калибровки\"!");
    // ML
    addBounds({
        {"ML", "MLP", "100", "99", "5000", "5001",
         "Длительность импульса в параметрах измерителя уровня должна быть в диапазоне [100-5000] мс!"},
        {"ML", "MLI", "100", "99", "5000", "5001",
         "Пауза между импульсами в параметрах измерителя уровня должна быть в диапазоне [100-5000] мс!"},
        {"ML", "MLC", "0", "-1", "1440", "1441",
         "Интервал для дежурного режима в параметрах измерителя уровня должен быть в диапазоне [0-1440] мин!"},
        {"ML", "MLD", "1", "0", "10000", "10001",
         "Серия для дежурного режима в параметрах измерителя уровня должна быть в диапазоне [1-10000]!"},
        {"ML", "MLJ", "1", "0", "200", "201",
         "Длина серии для РУ в параметрах измерителя уровня должна быть в диапазоне [1-200]!"},
        {"ML", "MLE", "0", "-1", "60", "61",
         "Время стабилизации для дежурного режима в параметрах измерителя уровня должно быть в диапазоне [0-60] сек!"},
        {"ML", "MLF", "0", "-1", "3600", "3601",
         "Интервал для оперативного режима в параметрах измерителя уровня должно быть в диапазоне [0-3600] сек!"},
        {"ML", "MLG", "1", "0", "10000", "10001",
         "Серия для оперативного режима в параметрах измерителя уровня должна быть в диапазоне [1-10000] !"},
        {"ML", "MLH", "0", "-1", "600", "601",
         "Длительность для оперативного режима в параметрах измерителя уровня должна быть в диапазоне [0-600] мин!"},
    });
    input("ML", "MLH", "", "Ошибка при вводе длительности для оперативного режима в параметрах измерителя уровня!");
    // MP
    const char* mpWhere = " в параметрах регулятора давления емкости хранения должно быть в диапазоне ";
    // MPD is a real with bounds 0 and 99.9, so its neighbours are -0.1 and 100.0 rather than whole
    // numbers.
    addBounds({
        {"MP1", "MPU", "0", "-1", "10000", "10001", value("Заданного P подземн.емкости", mpWhere, "[0-10000] кПа!")},
        {"MP1", "MPD", "0", "-0.1", "99.9", "100.0",
         value("Зоны нечувствительности P подземн. емкости", mpWhere, "[0-99.9] кПа!")},
        {"MP1", "MPP", "10", "9", "60000", "60001", value("длительности импульса впуска", mpWhere, "[10-60000] мс!")},
        {"MP1", "MPS", "10", "9", "60000", "60001", value("времени стабилизации впуска", mpWhere, "[10-60000] мс!")},
        {"MP1", "MPQ", "10", "9", "60000", "60001", value("длительности импульса выпуска", mpWhere, "[10-60000] мс!")},
        {"MP2", "MPR", "10", "9", "60000", "60001", value("времени стабилизации выпуска", mpWhere, "[10-60000] мс!")},
        {"MP2", "MPH", "0", "-1", "100000", "100001", value("аварийного давление МАКС", mpWhere, "[0-100000] кПа!")},
        {"MP2", "MPL", "0", "-1", "100000", "100001", value("аварийного давление МИН", mpWhere, "[0-100000] кПа!")},
        {"MP2", "MPT", "0", "-1", "60000", "60001", value("задержки ЭКМ МАКС давления", mpWhere, "[0-60000] мс!")},
        {"MP2", "MPJ", "1", "0", "200", "201", value("длины серии в РУ", mpWhere, "[1-200]!")},
        {"MP2", "MPV", "0", "-1", "60000", "60001", value("задержки ЭКМ МИН давления", mpWhere, "[0-60000] мс!")},
    });
    input("MP1", "MPD", "abc",
          "Ошибка при вводе Зоны нечувствительности P подземн. емкости в параметрах регулятора давления емкости "
          "хранения!");
    // SI: SIT, SIZ, SIB, SIH and SIE say their texts in a box of their own.
    const char* siWhere = " в пункте \"Настройки узла дозатора\" должно быть в диапазоне ";
    addBounds({
        {"SI1", "SID", "1", "0", "7500", "7501", value("начальной дозы", siWhere, "[1-7500] мг!")},
        {"SI1", "SIP", "2", "1", "10000", "10001", value("длительности импульса", siWhere, "[2-10000] мc!")},
        {"SI1", "SIA", "2", "1", "600000", "600001", value("длительности паузы", siWhere, "[2-600000] мc!")},
        {"SI1", "SIS", "100", "99", "90000", "90001", value("времени стабилизации уровня", siWhere, "[100-90000] мc!")},
        {"SI1", "SIL", "-1.2", "-1.3", "1.2", "1.3", value("лага инерционности ресивера", siWhere, "[ -1.2 - 1.2] !")},
        {"SI1", "SIT", "20", "19", "1000", "1001", value("длительности паузы тоссера", siWhere, "[20-1000] мc!"), true},
        {"SI2", "SIR", "0", "-0.1", "10", "10.1", value("шага серии тоссера", siWhere, "[0.0-10]!")},
        {"SI2", "SIM", "1", "0", "100", "101",
         value("\"Макс.кол-во импульсов в серии тоссера\"", siWhere, "[1-100]!")},
        {"SI2", "SII", "0", "-1", "100", "101",
         value("\"Начальное кол-во импульсов в серии тоссера\"", siWhere, "[0-100]!")},
        {"SI2", "SIJ", "1", "0", "200", "201", value("\"Кол-во импульсов в серии в РУ\"", siWhere, "[1-200]!")},
        {"SI2", "SIZ", "100", "99", "600000", "600001",
         value("длительности паузы зонда", siWhere, "[100-600000] мc!"), true},
        {"SI2", "SIB", "1", "0", "25", "26", value("мощности залпа", siWhere, "[1-25] !"), true},
        {"SI2", "SIH", "0", "-1", "3000", "3001",
         value("опережения импульса запорного клапана", siWhere, "[0-3000] мc!"), true},
        {"SI2", "SIE", "0", "-1", "3000", "3001",
         value("запаздывания импульса запорного клапана", siWhere, "[0-3000] мc!"), true},
    });
    input("SI1", "SID", "", "Ошибка при вводе начальной дозы в пункте \"Настройки узла дозатора\"!");
    input("SI2", "SIM", "x",
          "Ошибка при вводе \"Макс.кол-во импульсов в серии тоссера\" в пункте \"Настройки узла дозатора\"!");
    // The separate-box parameters use their own box for input errors too, not only for range
    // errors.
    own("SI1", "SIT", "", "Ошибка при вводе длительности паузы тоссера в пункте \"Настройки узла дозатора\"!");
    own("SI2", "SIE", "1.5",
        "Ошибка при вводе запаздывания импульса запорного клапана в пункте \"Настройки узла дозатора\"!");
}

void TstGroupsCS::bounds()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(bool, focus);
    QFETCH(bool, ownBox);
    Rig rig(*this);
    // The group is read first so that the edit is enabled and holds the controller's values. The
    // port is then closed because validation sends nothing.
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadId(ReadIdOf(id)));
    ClosePort(session());

    // The form has to be visible and active for focus changes to happen at all. The focus is
    // parked on the cancel button of another tab, so any move to the parameter's edit can be seen.
    form().show();
    QApplication::setActiveWindow(&form());
    form().CfgPageControl->setCurrentIndex(4);   // another tab than the parameter's
    form().CancelBitBtn->setFocus();
    // Focus arrives through events, so the comparison retries until it holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), form().CancelBitBtn);
    // The error line is hidden before validation, so a visible line afterwards can only come from
    // this validation.
    form().ErrorLabel->setVisible(false);
    QLineEdit* edit = EditOf(name);
    QVERIFY(edit);
    QVERIFY(edit->isEnabled());
    // A parameter with an unticked enable box would be left out of validation, so the row would
    // test nothing.
    if (QCheckBox* box = BoxOf(name))
        QVERIFY(box->isChecked());
    edit->setText(typed);
    // Write-all mode includes the parameter whatever its previous value, so a passing row always
    // puts it into the pending command.
    SetWriteAllMode(session());
    // Texts() reports the boxes shown since the last clear, so clearing here limits it to what
    // validate says.
    MessageService::clearHistory();
    const vaxtest::ExpectBoxes expected {{ownBox ? error : QString()}};
    const bool ok = FamilyOf(id).validate(session());
    // validate must succeed exactly for the rows that expect no text.
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QVERIFY(form().ErrorLabel->isHidden());
        // The letter after the group's two letters plus '=' must appear in the request. For
        // example, COD → "D=", as in "\\\CO.D=500.000…".
        QVERIFY(QByteArray::fromStdString(Pending(id).command).contains(name.right(1).toLatin1() + '='));
    } else if (ownBox) {
        // Whatever session().program.TypeMes says; the form's error line keeps what it showed.
        QCOMPARE(Texts(), QStringList {error});
        QVERIFY(form().ErrorLabel->isHidden());
    } else {
        QCOMPARE(form().ErrorLabel->text(), QStringLiteral("Запись не выполнена! ") + error);
        QVERIFY(form().ErrorLabel->isVisible());
        QCOMPARE(Texts(), QStringList());   // session().program.TypeMes 0: the form's line only
    }
    if (focus) {
        // A value error moves the focus to the edit, possibly through a posted event, hence the
        // retrying compare.
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    } else {
        // A focus change posted meanwhile would be made now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), form().CancelBitBtn);
    }
    form().hide();
}

// ---- write requests ----------------------------------------------------------------

// After a read from the controller, "Записать изменения" with these changes
// builds exactly this request and echo key; an unticked enable box keeps its
// parameter out whatever its edit holds.
void TstGroupsCS::writeRequests_data()
{
    QTest::addColumn<QString>("id");
    // Changes are applied in list order. The request nevertheless lists fields in the group's own
    // order, as the "SI2 order" row shows.
    QTest::addColumn<QStringList>("changes");   // "NAME=text", "NAME=off" (box unticked)
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("echo");

    QTest::newRow("CO all") << "CO" << QStringList {"COD=900", "COI=12.3", "COC=20"}
                            << QByteArray("\\\\\\CO.D=900.000I=12.30C=20.00") << QByteArray("C=");
    QTest::newRow("CO one") << "CO" << QStringList {"COI=0"} << QByteArray("\\\\\\CO.I=0.00") << QByteArray("I=");
    // CH sends both of its reals with one decimal: 55 → "H=55.0".
    QTest::newRow("CH") << "CH" << QStringList {"CHH=55", "CHL=45"} << QByteArray("\\\\\\CH.H=55.0L=45.0")
                        << QByteArray("L=");
    // A comma typed as the decimal separator is sent as a point: "12,6" → "H=12.6".
    QTest::newRow("CH comma") << "CH" << QStringList {"CHH=12,6"} << QByteArray("\\\\\\CH.H=12.6")
                              << QByteArray("H=");
    QTest::newRow("CP") << "CP" << QStringList {"CPF=250000", "CPI=700"} << QByteArray("\\\\\\CP.F=250000.0I=700")
                        << QByteArray("I=");
    QTest::newRow("SS") << "SS" << QStringList {"SSH=1200", "SSL=300"} << QByteArray("\\\\\\SS.H=1200L=300")
                        << QByteArray("L=");
    // SS does not compare its two levels against each other: a lower level of 2000 above an upper
    // level of 100 is still sent.
    QTest::newRow("SS lower above upper") << "SS" << QStringList {"SSH=100", "SSL=2000"}
                                          << QByteArray("\\\\\\SS.H=100L=2000") << QByteArray("L=");
    QTest::newRow("SS unticked") << "SS" << QStringList {"SSH=1200", "SSL=off"} << QByteArray("\\\\\\SS.H=1200")
                                 << QByteArray("H=");
    // SFP=50 is missing from the request because 50 is the value the controller already holds (the
    // write-all request sends "SF.P=50"), and changes mode sends only differing values.
    QTest::newRow("SF1") << "SF1" << QStringList {"SFP=50", "SFA=1001", "SFS=500000", "SFT=61"}
                         << QByteArray("\\\\\\SF.A=1001S=500000T=61") << QByteArray("T=");
    QTest::newRow("SF1 only T") << "SF1" << QStringList {"SFT=100"} << QByteArray("\\\\\\SF.T=100")
                                << QByteArray("T=");
    // SFD=0 is sent because it differs from the controller's 1. The echo key follows the last
    // field, D.
    QTest::newRow("SF2") << "SF2" << QStringList {"SFU=2000", "SFB=25", "SFJ=200", "SFD=0"}
                         << QByteArray("\\\\\\SF.U=2000B=25J=200D=0") << QByteArray("D=");
    QTest::newRow("SF2 unticked") << "SF2" << QStringList {"SFU=7", "SFB=off", "SFJ=off", "SFD=off"}
                                  << QByteArray("\\\\\\SF.U=7") << QByteArray("U=");
    QTest::newRow("SC1") << "SC1" << QStringList {"SCD=5", "SCX=-100000", "SCL=300"}
                         << QByteArray("\\\\\\SC.D=5X=-100000L=300") << QByteArray("L=");
    QTest::newRow("SC2") << "SC2" << QStringList {"SCI=86400", "SCK=off", "SCO=0"}
                         << QByteArray("\\\\\\SC.I=86400O=0") << QByteArray("O=");
    QTest::newRow("SC2 only I") << "SC2" << QStringList {"SCI=1"} << QByteArray("\\\\\\SC.I=1") << QByteArray("I=");
    QTest::newRow("ML") << "ML" << QStringList {"MLP=600", "MLH=40"} << QByteArray("\\\\\\ML.P=600H=40")
                        << QByteArray("H=");
    QTest::newRow("ML all") << "ML"
                            << QStringList {"MLP=101", "MLI=102", "MLC=0", "MLD=10000", "MLJ=200", "MLE=60",
                                            "MLF=3600", "MLG=1", "MLH=600"}
                            << QByteArray("\\\\\\ML.P=101I=102C=0D=10000J=200E=60F=3600G=1H=600") << QByteArray("H=");
    QTest::newRow("ML unticked") << "ML" << QStringList {"MLP=600", "MLH=off"} << QByteArray("\\\\\\ML.P=600")
                                 << QByteArray("P=");
    // MP writes without a point after its letters.
    QTest::newRow("MP1") << "MP1" << QStringList {"MPU=600", "MPS=200"} << QByteArray("\\\\\\MPU=600S=200")
                         << QByteArray("S=");
    // MPD is sent with two decimals: 12.3 → "D=12.30".
    QTest::newRow("MP1 real") << "MP1" << QStringList {"MPD=12.3", "MPQ=110"} << QByteArray("\\\\\\MPD=12.30Q=110")
                              << QByteArray("Q=");
    QTest::newRow("MP2") << "MP2" << QStringList {"MPR=20", "MPH=2000", "MPJ=off", "MPV=0"}
                         << QByteArray("\\\\\\MPR=20H=2000V=0") << QByteArray("V=");
    // SIL is sent with two decimals: -1.2 → "L=-1.20". The unticked SIT is left out.
    QTest::newRow("SI1") << "SI1" << QStringList {"SID=7500", "SIL=-1.2", "SIT=off"}
                         << QByteArray("\\\\\\SI.D=7500L=-1.20") << QByteArray("L=");
    // The changes are typed as E, R, Z but sent as R, Z, E. R is a real with two decimals: 2 →
    // "R=2.00".
    QTest::newRow("SI2 order") << "SI2" << QStringList {"SIE=200", "SIR=2", "SIZ=150"}
                               << QByteArray("\\\\\\SI.R=2.00Z=150E=200") << QByteArray("E=");
    QTest::newRow("SI2 only B") << "SI2" << QStringList {"SIB=6"} << QByteArray("\\\\\\SI.B=6") << QByteArray("B=");
}

void TstGroupsCS::writeRequests()
{
    QFETCH(QString, id);
    QFETCH(QStringList, changes);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, echo);
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadId(ReadIdOf(id)));
    for (const QString& c : changes) {
        // section(u'=', 1) keeps everything after the first '=', so "CHH=12,6" yields the text
        // "12,6".
        const QString name = c.section(u'=', 0, 0);
        const QString value = c.section(u'=', 1);
        if (value == u"off")
            BoxOf(name)->setChecked(false);
        else
            EditOf(name)->setText(value);
    }
    // The protocol is cleared so its size reflects only the coming validation.
    session().write.protocol.clear();
    SetWriteChangesMode(session());
    QVERIFY(FamilyOf(id).validate(session()));
    const QStringList* protocol = &session().write.protocol;
    QCOMPARE(Cmd(id), request);
    QCOMPARE(QByteArray::fromStdString(Pending(id).echoKey), echo);
    // One protocol line per value sent.
    QCOMPARE(protocol->size(), request.count('='));

    // The controller takes it: verified without a word, nothing read back
    // (except group CO, which always reads back).
    MessageService::clearHistory();
    // rig.requests(before) lists only the requests made after this count was taken, which isolates
    // the write's traffic.
    const int before = rig.sim.requestCount();
    QVERIFY(FamilyOf(id).write(session()));
    ClosePort(session());
    QList<QByteArray> expected {request};
    // Only CO adds its read-back when the controller accepts everything; other groups send just
    // the request.
    if (id == u"CO")
        expected << kRead + "CO.DIC";
    QCOMPARE(rig.requests(before), expected);
    QCOMPARE(Texts(), QStringList());

    // Nothing changed since: nothing to send.
    SetWriteChangesMode(session());
    // After a verified write the sent values count as the controller's. Changes mode then builds
    // an empty command, while the echo key from the last build stays.
    QVERIFY(FamilyOf(id).validate(session()));
    QCOMPARE(Cmd(id), QByteArray());
    QCOMPARE(QByteArray::fromStdString(Pending(id).echoKey), echo);   // kept
}

// ---- endings ---------------------------------------------------------------------

// The controller keeps another value (or leaves the field out of its reply):
// the parameter's text, then the read-back, whose failure says its text once
// (third pass); the writer returns true all the same (endings B and C).
void TstGroupsCS::endings_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("omit");   // the reply lacks the field instead
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("readBack");
    QTest::addColumn<QString>("readFail");
    QTest::addColumn<int>("readFailShown");   // times the failed read-back says it

    const QByteArray co = kRead + "CO.DIC";
    const QString coFail = QStringLiteral("Не удалось прочитать Параметры одорирования!");
    QTest::newRow("CO differs") << "CO" << "COD" << "900" << false
                                << "Не удалось изменить Плотность одоранта в пункте \"Параметры одорирования\"!" << co
                                << coFail << 1;
    QTest::newRow("CO missing") << "CO" << "COC" << "20" << true
                                << "Не удалось записать \"Выходная концентрация одоранта\" в пункте "
                                   "\"Параметры одорирования\"!"
                                << co << coFail << 1;
    QTest::newRow("CH differs") << "CH" << "CHH" << "55" << false
                                << "Не удалось изменить параметр \"Температура отключения\" в пункте "
                                   "\"Параметры подогревателя\"!"
                                << kRead + "CH.HL" << "Не удалось прочитать Параметры подогревателя!" << 1;
    QTest::newRow("CP missing") << "CP" << "CPF" << "200" << true
                                << "Не удалось записать параметр \"Часовой расход\" в пункте "
                                   "\"Параметры режима Полуавтомат\"!"
                                << kRead + "CP.FI" << "Не удалось прочитать параметры режима Полуавтомат!" << 1;
    QTest::newRow("CP differs") << "CP" << "CPI" << "700" << false
                                << "Не удалось изменить параметр \"Период обновления\" в пункте "
                                   "\"Параметры режима Полуавтомат\"!"
                                << kRead + "CP.FI" << "Не удалось прочитать параметры режима Полуавтомат!" << 1;
    QTest::newRow("SS differs") << "SS" << "SSL" << "300" << false
                                << "Не удалось изменить Нижний уровень сигнализации в пункте "
                                   "\"Уровни сигнализации уровнемера\"!"
                                << kRead + "SS.HL" << "Не удалось прочитать Уровни сигнализации уровнемера!" << 1;
    QTest::newRow("SS missing") << "SS" << "SSH" << "1200" << true
                                << "Не удалось записать Верхний уровень сигнализации в пункте "
                                   "\"Уровни сигнализации уровнемера\"!"
                                << kRead + "SS.HL" << "Не удалось прочитать Уровни сигнализации уровнемера!" << 1;
    const QString sfFail = QStringLiteral("Не удалось прочитать параметры настройки узла наполнения мерной трубки!");
    QTest::newRow("SF1 differs") << "SF1" << "SFA" << "2000" << false
                                 << "Не удалось изменить длительность паузы в пункте "
                                    "\"Настройки узла наполнения мерной трубки\"!"
                                 << kRead + "SF.PAST" << sfFail << 1;
    QTest::newRow("SF2 missing") << "SF2" << "SFJ" << "20" << true
                                 << "Не удалось записать длину серии наполнения в РУ в пункте "
                                    "\"Настройки узла наполнения мерной трубки\"!"
                                 << kRead + "SF.UBJD" << sfFail << 1;
    const QString scFail = QStringLiteral("Не удалось прочитать параметры контроля и калибровки!");
    QTest::newRow("SC1 differs") << "SC1" << "SCM" << "5000" << false
                                 << "Не удалось изменить допустимую протечку в пункте "
                                    "\"Параметры контроля и калибровки\"!"
                                 << kRead + "SC.DVMXLIKO" << scFail << 1;
    QTest::newRow("SC2 missing") << "SC2" << "SCO" << "20" << true
                                 << "Не удалось записать Допустимое отклонение часовых данных в пункте "
                                    "\"Параметры контроля и калибровки\"!"
                                 << kRead + "SC.DVMXLIKO" << scFail << 1;
    QTest::newRow("ML differs") << "ML" << "MLE" << "20" << false
                                << "Не удалось изменить время стабилизации для дежурного режима в параметрах "
                                   "измерителя уровня!"
                                << kRead + "ML.PICDJEFGH" << "Не удалось прочитать параметры измерителя уровня!" << 1;
    const QString mpFail = QStringLiteral("Не удалось прочитать параметры регулятора давления емкости хранения!");
    QTest::newRow("MP1 differs") << "MP1" << "MPS" << "200" << false
                                 << "Не удалось изменить время стабилизации впуска в параметрах регулятора давления "
                                    "емкости хранения!"
                                 << kRead + "MP.UDPSQ" << mpFail << 1;
    // The second MP command shows its failed read on every pass; MPJ's
    // change text is its write text.
    QTest::newRow("MP2 differs") << "MP2" << "MPJ" << "20" << false
                                 << "Не удалось записать длину серии в РУ в параметрах регулятора давления емкости "
                                    "хранения!"
                                 << kRead + "MP.RHLTJV" << mpFail << 3;
    QTest::newRow("MP2 missing") << "MP2" << "MPL" << "20" << true
                                 << "Не удалось записать аварийное давление МИН в параметрах регулятора давления "
                                    "емкости хранения!"
                                 << kRead + "MP.RHLTJV" << mpFail << 3;
    const QString siFail = QStringLiteral("Не удалось прочитать параметры настройки узла дозатора!");
    QTest::newRow("SI1 differs") << "SI1" << "SIP" << "60" << false
                                 << "Не удалось изменить Длительность импульса в пункте \"Настройки узла дозатора\"!"
                                 << kRead + "SI.DPASLTZBHERMIJ" << siFail << 1;
    QTest::newRow("SI2 differs") << "SI2" << "SIJ" << "20" << false
                                 << "Не удалось изменить \"Колл-во импульсов в серии в РУ\" в пункте "
                                    "\"Настройки узла дозатора\"!"
                                 << kRead + "SI.DPASLTZBHERMIJ" << siFail << 1;
    QTest::newRow("SI2 missing") << "SI2" << "SIR" << "2" << true
                                 << "Не удалось записать \"Шаг серии тоссера\" в пункте \"Настройки узла дозатора\"!"
                                 << kRead + "SI.DPASLTZBHERMIJ" << siFail << 1;
}

void TstGroupsCS::endings()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, omit);
    QFETCH(QString, text);
    QFETCH(QByteArray, readBack);
    QFETCH(QString, readFail);
    QFETCH(int, readFailShown);
    // Both texts are expected as separate boxes: first the parameter's mismatch text, then the
    // read-back failure text.
    const vaxtest::ExpectBoxes boxes {{text}, {readFail}};
    Rig rig(*this);
    FastFailures(rig.sim);
    // SC and SI parts are read as their whole family, for example "SC1" → "SC", so the part's
    // edits hold the controller's values before typing.
    QVERIFY(TypedChange(ReadIdOf(id), id, name, typed));
    const QByteArray request = Cmd(id);
    // The group is the id's first two letters and the field is the parameter's last letter: "SC1"
    // and "SCM" give "SC" and 'M'.
    const QString group = id.left(2);
    const QChar field = name.back();
    // An omitted field makes the write reply lack the key, which gives the write text. A rejected
    // write keeps the controller's old value, which gives the change text.
    if (omit)
        rig.sim.refuseWrites(group, field, QString());
    else
        rig.sim.rejectWrites(group, field);

    // 1. The read-back succeeds: the form shows the controller's value.
    MessageService::clearHistory();
    int before = rig.sim.requestCount();
    QVERIFY(FamilyOf(id).write(session()));
    // A mismatch sends exactly one write request and then the group's read-back.
    QCOMPARE(rig.requests(before), (QList<QByteArray> {request, readBack}));
    QCOMPARE(Texts(), QStringList {text});
    // The read-back puts the controller's kept value into the edit, replacing what was typed.
    QCOMPARE(EditOf(name)->text(), rig.sim.value(group, field));

    // 2. The read-back fails in all three passes: its text once, still true.
    EditOf(name)->setText(typed);
    QVERIFY(FamilyOf(id).validate(session()));
    QCOMPARE(Cmd(id), request);
    before = rig.sim.requestCount();
    // Every attempt of every pass gets a reply without the group's marker.
    rig.sim.setReplyHook([readBack](const QByteArray& line) -> std::optional<QByteArray> {
        if (line == readBack)
            return Frame(line, "ZZ", {});
        return std::nullopt;
    });
    MessageService::clearHistory();
    QVERIFY(FamilyOf(id).write(session()));
    ClosePort(session());
    QList<QByteArray> expected {request};
    // Nine read-back requests follow the single write request. readFailShown then sets how many of
    // those failures produce a text: once for most groups, three times for MP2.
    for (int i = 0; i < 9; ++i)
        expected << readBack;
    QCOMPARE(rig.requests(before), expected);
    QStringList texts {text};
    for (int i = 0; i < readFailShown; ++i)
        texts << readFail;
    QCOMPARE(Texts(), texts);
}

// A failed write exchange: the group's write-failure text, the read-back
// (not for settings from a file), false. Esc instead: the cancel text, no
// read-back.
void TstGroupsCS::failedWrite_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("readBack");
    // The text is the group's write-failure text. For the split groups it may differ between
    // parts, as SF1 and SF2 show.
    QTest::newRow("CO") << "CO" << "COD" << "900" << "Не удалось записать Параметры одорирования!"
                        << kRead + "CO.DIC";
    QTest::newRow("CH") << "CH" << "CHL" << "20" << "Не удалось записать Параметры подогревателя!"
                        << kRead + "CH.HL";
    QTest::newRow("CP") << "CP" << "CPI" << "900" << "Не удалось записать параметры режима Полуавтомат!"
                        << kRead + "CP.FI";
    QTest::newRow("SS") << "SS" << "SSH" << "900" << "Не удалось записать Уровни сигнализации уровнемера!"
                        << kRead + "SS.HL";
    QTest::newRow("SF1") << "SF1" << "SFP" << "90" << "Не удалось записать параметры узла наполнения мерной трубки!"
                         << kRead + "SF.PAST";
    QTest::newRow("SF2") << "SF2" << "SFU" << "90"
                         << "Не удалось записать параметры настройки узла наполнения мерной трубки!"
                         << kRead + "SF.UBJD";
    QTest::newRow("SC1") << "SC1" << "SCD" << "90" << "Не удалось записать параметры контроля и калибровки!"
                         << kRead + "SC.DVMXLIKO";
    QTest::newRow("SC2") << "SC2" << "SCK" << "90" << "Не удалось записать параметры контроля и калибровки!"
                         << kRead + "SC.DVMXLIKO";
    QTest::newRow("ML") << "ML" << "MLD" << "90" << "Не удалось записать параметры измерителя уровня!"
                        << kRead + "ML.PICDJEFGH";
    QTest::newRow("MP1") << "MP1" << "MPU" << "90"
                         << "Не удалось записать параметры регулятора давления емкости хранения!" << kRead + "MP.UDPSQ";
    QTest::newRow("MP2") << "MP2" << "MPT" << "90"
                         << "Не удалось записать параметры регулятора давления емкости хранения!" << kRead + "MP.RHLTJV";
    QTest::newRow("SI1") << "SI1" << "SIA" << "90" << "Не удалось записать параметры настройки узла дозатора!"
                         << kRead + "SI.DPASLTZBHERMIJ";
    QTest::newRow("SI2") << "SI2" << "SIM" << "90" << "Не удалось записать параметры настройки узла дозатора!"
                         << kRead + "SI.DPASLTZBHERMIJ";
}

void TstGroupsCS::failedWrite()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QByteArray, readBack);
    const vaxtest::ExpectBoxes boxes {{text}, {"Отмена записи пользователем!"}};
    Rig rig(*this);
    FastFailures(rig.sim);
    QVERIFY(TypedChange(ReadIdOf(id), id, name, typed));
    const QByteArray request = Cmd(id);

    for (bool fromFile : {false, true}) {
        // The first pass writes settings read from the controller, the second writes settings from
        // a file. Only the first must be followed by a read-back.
        session().values.SettingsFromFile = fromFile ? 1 : 0;
        const int before = rig.sim.requestCount();
        // The three requests after the current count fail. For example, with before = 10 the
        // requests 11, 12 and 13 fail, which covers the three write attempts.
        confsim::Faults f;
        f.failRequests = {before + 1, before + 2, before + 3};
        rig.sim.setFaults(f);
        MessageService::clearHistory();
        QVERIFY(!FamilyOf(id).write(session()));
        QList<QByteArray> expected {request, request, request};
        if (!fromFile)
            expected << readBack;
        QCOMPARE(rig.requests(before), expected);
        // Only the group's write-failure text appears; the read-back in the controller pass
        // succeeds and says nothing.
        QCOMPARE(Texts(), QStringList {text});
    }
    session().values.SettingsFromFile = false;

    // Esc while the write reply is awaited.
    rig.holdReplies();
    QWidget target;
    target.show();
    rig.escapeOnRequest(target);
    // The flag is set around this write only and cleared at the end.
    session().write.WriteInProgress = true;
    const int before = rig.sim.requestCount();
    MessageService::clearHistory();
    // Initialised to true so that the later check proves the write returned false, rather than
    // that it never ran.
    bool written = true;
    // The write runs away from the window's thread, so the Esc can be delivered while the write
    // waits for its held reply.
    QVERIFY(OffWindowThread([&] { written = FamilyOf(id).write(session()); }));
    QVERIFY(!written);
    ClosePort(session());
    // A cancelled write sends its request once, with no retry and no read-back.
    QCOMPARE(rig.requests(before), QList<QByteArray> {request});
    QCOMPARE(Texts(), QStringList {QStringLiteral("Отмена записи пользователем!")});
    session().write.WriteInProgress = false;
}

// Group CO reads itself back after every successful write, mismatch or not,
// and never when the settings came from a file.
void TstGroupsCS::coReadsBackAfterEveryWrite()
{
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadCOGroup(session(), true, std::string()));
    EditOf("COD")->setText(QStringLiteral("900"));
    SetWriteChangesMode(session());
    QVERIFY(ValidateCOGroup(session()));
    int before = rig.sim.requestCount();
    // The controller accepts 900, yet CO still follows the write with its read-back "CO.DIC".
    QVERIFY(WriteCOGroup(session()));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "CO.D=900.000", kRead + "CO.DIC"}));

    session().values.SettingsFromFile = true;
    SetWriteAllMode(session());
    QVERIFY(ValidateCOGroup(session()));
    before = rig.sim.requestCount();
    QVERIFY(WriteCOGroup(session()));
    QCOMPARE(rig.requests(before), (QList<QByteArray> {kWrite + "CO.D=900.000I=10.00C=16.00"}));
    session().values.SettingsFromFile = false;

    // Nothing to write: nothing sent, nothing read.
    SetWriteChangesMode(session());
    QVERIFY(ValidateCOGroup(session()));
    before = rig.sim.requestCount();
    QVERIFY(WriteCOGroup(session()));
    ClosePort(session());
    // With nothing changed, WriteCOGroup succeeds without a single request, so no read-back
    // happens either.
    QCOMPARE(rig.sim.requestCount(), before);
}

// ---- readers ---------------------------------------------------------------------

// Group CO takes the decimals of every value from the controller's reply (no
// point: none; more than eight: eight); a file read keeps them.
void TstGroupsCS::coDecimalsFromReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("fileLine");
    // The request carries one decimal more than the item keeps: 3 decimals → "D=805.1250" and 0 →
    // "D=805.0". The eight-decimal case sends "805.123456789".
    QTest::newRow("three") << "805.125" << 3 << "805.125" << QByteArray("D=805.1250") << QByteArray("\\\\\\COD=805.125");
    QTest::newRow("no point") << "805" << 0 << "805" << QByteArray("D=805.0") << QByteArray("\\\\\\COD=805");
    // A trailing point with no digits counts as zero decimals, so "805." shows as "805".
    QTest::newRow("point only") << "805." << 0 << "805" << QByteArray("D=805.0") << QByteArray("\\\\\\COD=805");
    // Twelve decimals are cut to eight, and the shown text is rounded: "805.123456789012" →
    // "805.12345679".
    QTest::newRow("twelve") << "805.123456789012" << 8 << "805.12345679" << QByteArray("D=805.123456789")
                            << QByteArray("\\\\\\COD=805.123456789");
}

void TstGroupsCS::coDecimalsFromReply()
{
    QFETCH(QString, reply);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, fileLine);
    Rig rig(*this);
    // The simulator's value is set before the read, so the reply carries exactly this text for D.
    rig.sim.setValue("CO", u'D', reply);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadCOGroup(session(), true, std::string()));
    ClosePort(session());
    auto* cod = Item<ItemFloat>("COD");
    QCOMPARE(cod->decimals, decimals);
    QCOMPARE(EditOf("COD")->text(), shown);
    // The file line keeps the value's text as the row gives it, independent of the request's extra
    // decimal.
    QCOMPARE(QByteArray::fromStdString(cod->FileLine()), fileLine);
    SetWriteAllMode(session());
    QVERIFY(ValidateCOGroup(session()));
    // The D field must be followed directly by "I=", so the check covers the whole of D's
    // formatting.
    QVERIFY(Cmd("CO").startsWith(kWrite + "CO." + sent + "I="));

    // A file read keeps the decimals the controller gave.
    QVERIFY(ReadCOGroup(session(), false, "\\\\\\COD=1000.5\r\n\\\\\\COI=1\r\n\\\\\\COC=2\r\n"));
    QCOMPARE(cod->decimals, decimals);
    QCOMPARE(Item<ItemFloat>("COI")->decimals, 1);   // the simulator's "10.0"
    // The shown text is compared with the item's own formatting of 1000.5, so every row checks the
    // decimals that row kept.
    QCOMPARE(EditOf("COD")->text(), QString::fromStdString(cod->FormatDisplay(1000.5)));
    // The file read may leave the flag set, so it is cleared before the case ends.
    session().values.SettingsFromFile = false;
}

// A field missing from the reply: an item without an enable box fails the read
// with its parse text (said once, in the third pass; a file read fails at
// once); an item with one is left empty with its box unticked.
void TstGroupsCS::missingFields_data()
{
    QTest::addColumn<QString>("readId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parse");   // empty: cleared, the read succeeds
    // Groups whose parse column is empty tolerate a missing field. Their items have enable boxes,
    // so the read succeeds and only that field is cleared.
    auto row = [](const char* id, const char* name, const char* parse) {
        QTest::addRow("%s", name) << QString::fromLatin1(id) << QString::fromLatin1(name) << QString::fromUtf8(parse);
    };
    row("CO", "COD", "Не удалось распознать Плотность одоранта в пункте \"Параметры одорирования\"!");
    row("CO", "COI", "Не удалось распознать параметр \"Входная концентраци серы\" в пункте \"Параметры одорирования\"!");
    row("CO", "COC",
        "Не удалось распознать параметр \"Выходная концентрация одоранта\" в пункте \"Параметры одорирования\"!");
    row("CH", "CHH",
        "Не удалось распознать параметр \"Температура отключения\" в пункте \"Параметры подогревателя\"!");
    row("CH", "CHL", "Не удалось распознать параметр \"Температура включения\" в пункте \"Параметры подогревателя\"!");
    row("CP", "CPF", "Не удалось распознать параметр \"Часовой расход\" в пункте \"Параметры режима Полуавтомат\"!");
    row("CP", "CPI",
        "Не удалось распознать параметр \"Период обновления\" в пункте \"Параметры режима Полуавтомат\"!");
    const char* sfPoint = " в пункте \"Настройки узла наполнения мерной трубки\"!";
    row("SF1", "SFP", (QByteArray("Не удалось распознать длительность импульса") + sfPoint).constData());
    row("SF1", "SFA", (QByteArray("Не удалось распознать длительность паузы") + sfPoint).constData());
    row("SF1", "SFS", (QByteArray("Не удалось распознать время стабилизации уровня") + sfPoint).constData());
    row("SF1", "SFT", (QByteArray("Не удалось распознать время максимальную длительность") + sfPoint).constData());
    row("SF2", "SFU", (QByteArray("Не удалось распознать максимальное количество импульсов") + sfPoint).constData());
    // Only SFU of SF2 fails on a missing field; B, J and D are cleared instead.
    row("SF2", "SFB", "");
    row("SF2", "SFJ", "");
    row("SF2", "SFD", "");
    row("SS", "SSH", "");
    row("SS", "SSL", "");
    // SC and SI rows use the family id, because those parts are read together as one family.
    for (const char* n : {"SCD", "SCV", "SCM", "SCX", "SCL", "SCI", "SCK", "SCO"})
        row("SC", n, "");
    for (const char* n : {"MLP", "MLI", "MLC", "MLD", "MLJ", "MLE", "MLF", "MLG", "MLH"})
        row("ML", n, "");
    for (const char* n : {"MPU", "MPD", "MPP", "MPS", "MPQ"})
        row("MP1", n, "");
    for (const char* n : {"MPR", "MPH", "MPL", "MPT", "MPJ", "MPV"})
        row("MP2", n, "");
    row("SI", "SID", "Не удалось распознать начальную дозу в пункте \"Настройки узла дозатора\"!");
    row("SI", "SIP", "Не удалось распознать длительность импульса в пункте \"Настройки узла дозатора\"!");
    row("SI", "SIA", "Не удалось распознать длительность паузы в пункте \"Настройки узла дозатора\"!");
    for (const char* n : {"SIS", "SIL", "SIT", "SIZ", "SIB", "SIH", "SIE", "SIR", "SIM", "SII", "SIJ"})
        row("SI", n, "");
}

void TstGroupsCS::missingFields()
{
    QFETCH(QString, readId);
    QFETCH(QString, name);
    QFETCH(QString, parse);
    // The expected box list holds the parse text; for the rows where the read succeeds it holds an
    // empty text.
    const vaxtest::ExpectBoxes expected {{parse}};
    Rig rig(*this);
    FastFailures(rig.sim);
    QVERIFY(OpenDeviceLink(session()));
    // A complete first read fills every field and ticks the boxes, so the later clearing is
    // visible.
    QVERIFY(ReadId(readId));
    const QString group = name.left(2);
    // From now on the simulator leaves this field out of its replies, for example 'D' of "CO" for
    // COD.
    rig.sim.omitField(group, name.back());
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QCOMPARE(ReadId(readId), parse.isEmpty());
    ClosePort(session());
    if (parse.isEmpty()) {
        // A tolerated gap costs a single request, so that pass is not repeated.
        QCOMPARE(rig.sim.requestCount() - before, 1);
        QCOMPARE(Texts(), QStringList());
        QVERIFY(session().Params().Find(name.toStdString())->IsEmpty());
        QVERIFY(!BoxOf(name)->isChecked());
        QCOMPARE(EditOf(name)->text(), QString());
    } else {
        // A failing read uses three requests and shows its parse text only once.
        QCOMPARE(rig.sim.requestCount() - before, 3);
        QCOMPARE(Texts(), QStringList {parse});
    }

    // The same from a file: every other line of the group present.
    const GroupDef* def = FindGroupDef(session(), readId.toStdString());
    QVERIFY(def);
    // The file text starts with a "# Num=" line and then gives every other parameter of the group
    // the value 1, so the missing field is the only gap.
    std::string text = "# Num=\r\n";
    for (const GroupParam& p : def->params) {
        if (p.name != name.toStdString())
            text += "\\\\\\" + p.name + "=1\r\n";
    }
    // Its reader, given the text as a last try, says what the controller's
    // reply did; the family's file read is no last try and says nothing.
    MessageService::clearHistory();
    // The final argument marks this as the last try, so the reader reports the same text as after
    // the controller's reply.
    QCOMPARE(ReadGroupOnce(session(), *def, false, text, true), parse.isEmpty());
    QCOMPARE(Texts(), parse.isEmpty() ? QStringList() : QStringList {parse});
    MessageService::clearHistory();
    QCOMPARE(FamilyOf(readId).read(session(), false, text), parse.isEmpty());
    QCOMPARE(Texts(), QStringList());
}

// SS answers "\r\nS" alone when the controller has no alarm levels: both
// levels are left empty without a word, in one request; a full "\r\n\r\nSS"
// and a line beginning "SS" after a single CR LF are full answers.
void TstGroupsCS::partialMarkers()
{
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadSSGroup(session(), true, std::string()));
    // A first complete read fills SSH with the controller's 2000, so the later clearing is
    // visible.
    QCOMPARE(EditOf("SSH")->text(), QStringLiteral("2000"));
    rig.sim.setPartialReply("SS");
    MessageService::clearHistory();
    int before = rig.sim.requestCount();
    QVERIFY(ReadSSGroup(session(), true, std::string()));
    // A partial answer is accepted as final after one request, with no retries.
    QCOMPARE(rig.sim.requestCount() - before, 1);
    QCOMPARE(Texts(), QStringList());
    for (const char* n : {"SSH", "SSL"}) {
        QVERIFY(session().Params().Find(n)->IsEmpty());
        QVERIFY(!BoxOf(n)->isChecked());
        QCOMPARE(EditOf(n)->text(), QString());
    }
    // Nothing to write for SS then.
    SetWriteAllMode(session());
    QVERIFY(ValidateSSGroup(session()));
    QCOMPARE(Cmd("SS"), QByteArray());

    // A single CR LF before the group's line is a full answer.
    rig.sim.setPartialReply("SS", false);
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        // Here only one CR LF stands between the start sequence and "SS", whereas the normal reply
        // (as built in quotedControllerLines) has two. This still must read as a complete answer.
        if (line == kRead + "SS.HL")
            return line + "\r\n\x1b[?25l\r\nSS\r\nH=100\r\nL=50\r\n\x1b[?25h";
        return std::nullopt;
    });
    before = rig.sim.requestCount();
    QVERIFY(ReadSSGroup(session(), true, std::string()));
    ClosePort(session());
    QCOMPARE(rig.sim.requestCount() - before, 1);
    QCOMPARE(EditOf("SSH")->text(), QStringLiteral("100"));
    QCOMPARE(EditOf("SSL")->text(), QStringLiteral("50"));
    // A complete answer ticks the box again that the partial answer had unticked.
    QVERIFY(BoxOf("SSL")->isChecked());
}

// ML and both parts of MP answer "\r\n\r\nM" alone when the controller lacks
// them: the part's parameters are left empty without a word, in one request,
// and nothing of them is written.
void TstGroupsCS::partialMarkersMLandMP_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("simGroup");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("ML") << "ML" << "ML"
                        << QStringList {"MLP", "MLI", "MLC", "MLD", "MLJ", "MLE", "MLF", "MLG", "MLH"};
    QTest::newRow("MP1") << "MP1" << "MP" << QStringList {"MPU", "MPD", "MPP", "MPS", "MPQ"};
    QTest::newRow("MP2") << "MP2" << "MP" << QStringList {"MPR", "MPH", "MPL", "MPT", "MPJ", "MPV"};
}

void TstGroupsCS::partialMarkersMLandMP()
{
    QFETCH(QString, id);
    QFETCH(QString, simGroup);
    QFETCH(QStringList, names);
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadId(id));
    // All boxes start ticked, so the unticking after the partial answer can be observed.
    for (const QString& n : names)
        QVERIFY2(BoxOf(n)->isChecked(), qPrintable(n));
    // Both MP parts share the simulator group "MP", so one setting makes either part's reply
    // partial.
    rig.sim.setPartialReply(simGroup);
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QVERIFY(ReadId(id));
    ClosePort(session());
    QCOMPARE(rig.sim.requestCount() - before, 1);
    QCOMPARE(Texts(), QStringList());
    for (const QString& n : names) {
        QVERIFY2(session().Params().Find(n.toStdString())->IsEmpty(), qPrintable(n));
        QVERIFY(!BoxOf(n)->isChecked());
        QCOMPARE(EditOf(n)->text(), QString());
    }
    SetWriteAllMode(session());
    QVERIFY(FamilyOf(id).validate(session()));
    // With every parameter of the part empty, write-all builds no command.
    QCOMPARE(Cmd(id), QByteArray());
}

// The write reply lacks MLH (MPD, MPH): the text quotes the controller's own
// line that holds the key, decoded from Windows-1251, up to its end (CR, LF
// or the end marker's ESC); without such a line the text ends after its
// exclamation mark.
void TstGroupsCS::quotedControllerLines_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    // The bytes are UTF-8 here and are re-encoded to Windows-1251 before the simulator sends them.
    QTest::addColumn<QByteArray>("reply");   // the lines after the group's; "" = the field left out, no line
    QTest::addColumn<QString>("text");
    const QString ml = QStringLiteral(
        "Не удалось записать значение \"Параметры измерителя уровня - Оперативный режим - Длительность\"!");
    const QString mpd = QStringLiteral(
        "Не удалось записать параметр \"Управление комплексом - Парметры регулятора давления емкости хранения - "
        "Зона нечувствительности P подземн. емкости\"!");
    const QString mph = QStringLiteral(
        "Не удалось записать параметр \"Управление комплексом - Парметры регулятора давления емкости хранения - "
        "Аварийное давление МАКС\"!");
    // When the reply has a line to quote, the text continues with this phrase, the quoted line and
    // a closing ".
    const QString got = QStringLiteral(" Получена ошибка: \"");
    QTest::newRow("MLH line") << "ML" << "MLH" << "40"
                              << QByteArray("Стабилизация должна быть меньше интервала!\r\n")
                              << ml + got + QStringLiteral("Стабилизация должна быть меньше интервала!\".");
    QTest::newRow("MLH no line") << "ML" << "MLH" << "40" << QByteArray() << ml;
    // This last line has no CR LF, so the quote runs up to the ESC of the end marker. The expected
    // quote leaves out the leading "x ".
    QTest::newRow("MLH last line") << "ML" << "MLH" << "40" << QByteArray("x Стабилизация долга нет")
                                   << ml + got + QStringLiteral("Стабилизация долга нет\".");
    QTest::newRow("MPD line") << "MP1" << "MPD" << "12.3"
                              << QByteArray("Закрытие клапана: зона больше допустимой\r\n")
                              << mpd + got + QStringLiteral("Закрытие клапана: зона больше допустимой\".");
    QTest::newRow("MPD no line") << "MP1" << "MPD" << "12.3" << QByteArray() << mpd;
    QTest::newRow("MPH line") << "MP2" << "MPH" << "2000"
                              << QByteArray("Аварийное давление МАКС меньше МИН\r\n")
                              << mph + got + QStringLiteral("Аварийное давление МАКС меньше МИН\".");
    QTest::newRow("MPH no line") << "MP2" << "MPH" << "2000" << QByteArray() << mph;
}

void TstGroupsCS::quotedControllerLines()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    const vaxtest::ExpectBoxes expected {{text}};
    Rig rig(*this);
    // ML and the MP parts are read by their own ids, so the id serves as both read id and write
    // id.
    QVERIFY(TypedChange(id, id, name, typed));
    const QByteArray request = Cmd(id);
    // The controller's reply in Windows-1251, without the field; the last
    // line may run straight into the end marker.
    const QByteArray lines = toCp1251(QString::fromUtf8(reply));
    rig.sim.setReplyHook([request, lines](const QByteArray& line) -> std::optional<QByteArray> {
        if (line != request)
            return std::nullopt;
        // The reply echoes the request, then the start marker and two CR LF, then the group's
        // letters taken from the request after its three backslashes ("\\\MPD=12.30" → "MP";
        // "\\\ML.H=40" → "ML"), then the lines.
        return line + "\r\n\x1b[?25l\r\n\r\n" + request.mid(3, 2) + "\r\n" + lines + "\x1b[?25h";
    });
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    // The missing key still leaves the write returning true; only the text reports it.
    QVERIFY(FamilyOf(id).write(session()));
    ClosePort(session());
    // Only the first request, the write, is compared; whatever follows it is not checked here.
    QCOMPARE(rig.requests(before).value(0), request);
    QCOMPARE(Texts(), QStringList {text});
}

// MPQ loaded as 0, from the controller or from a file, is shown as not set
// (empty, its box unticked) but kept: it is not range-checked, the file
// carries it, and after a file it is written back; from the controller it is
// written only when changed. MPR loaded as 0 is shown as 0.
void TstGroupsCS::outletPulseZeroIsEmpty()
{
    Rig rig(*this);
    rig.sim.setValue("MP", u'Q', "0");
    rig.sim.setValue("MP", u'R', "0");
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadMPGroup1(session(), true, std::string()));
    QVERIFY(ReadMPGroup2(session(), true, std::string()));
    ClosePort(session());
    auto* mpq = Item<ItemInt>("MPQ");
    // A zero MPQ is marked as held but not set: it is not empty and still carries the value 0.
    QVERIFY(mpq->HeldNotSet());
    QVERIFY(!mpq->IsEmpty());
    QCOMPARE(mpq->value, 0);
    QVERIFY(!BoxOf("MPQ")->isChecked());
    QCOMPARE(EditOf("MPQ")->text(), QString());
    QCOMPARE(mpq->FileLine(), std::string("\\\\\\MPQ=0"));
    // MPR with the same zero is an ordinary value: its box is ticked and the edit shows "0".
    QCOMPARE(Item<ItemInt>("MPR")->value, 0);
    QVERIFY(BoxOf("MPR")->isChecked());
    QCOMPARE(EditOf("MPR")->text(), QStringLiteral("0"));
    // "Записать всё" and "Записать изменения": no range error, nothing sent.
    for (bool all : {true, false}) {
        // Neither mode puts "Q=" into the MP1 request, and the held zero survives validation
        // unchanged in both.
        all ? SetWriteAllMode(session()) : SetWriteChangesMode(session());
        QVERIFY(ValidateMPGroup1(session()));
        QVERIFY(!Cmd("MP1").contains("Q="));
        QCOMPARE(mpq->value, 0);
        QCOMPARE(mpq->FileLine(), std::string("\\\\\\MPQ=0"));
    }
    // Ticked and typed: an ordinary value.
    BoxOf("MPQ")->setChecked(true);
    EditOf("MPQ")->setText(QStringLiteral("20"));
    SetWriteChangesMode(session());
    QVERIFY(ValidateMPGroup1(session()));
    // In changes mode only the typed MPQ differs, so the request is just "MPQ=20". After that the
    // held mark is gone.
    QCOMPARE(Cmd("MP1"), kWrite + "MPQ=20");
    QVERIFY(!mpq->HeldNotSet());
    // Unticked by the operator: no value, as for any parameter.
    BoxOf("MPQ")->setChecked(false);
    QVERIFY(ValidateMPGroup1(session()));
    // Unticking clears the item completely, so it no longer writes a file line either.
    QVERIFY(mpq->IsEmpty());
    QCOMPARE(mpq->FileLine(), std::string());

    // From a file: shown as not set, written back with "Записать всё".
    const std::string file = "\\\\\\MPU=1\r\n\\\\\\MPD=1.0\r\n\\\\\\MPP=10\r\n\\\\\\MPS=10\r\n\\\\\\MPQ=0\r\n";
    QVERIFY(ReadMPGroup1(session(), false, file));
    QVERIFY(mpq->HeldNotSet());
    QVERIFY(!BoxOf("MPQ")->isChecked());
    QCOMPARE(EditOf("MPQ")->text(), QString());
    SetWriteAllMode(session());
    QVERIFY(ValidateMPGroup1(session()));
    // After a file, write-all sends the held zero as "Q=0", and MPD's "1.0" goes out as "D=1.00".
    QCOMPARE(Cmd("MP1"), kWrite + "MPU=1D=1.00P=10S=10Q=0");
    QCOMPARE(mpq->FileLine(), std::string("\\\\\\MPQ=0"));
    // This file has only MPQ. The other MP1 parameters have enable boxes, so their absence does
    // not fail the read, and a nonzero MPQ is an ordinary ticked value.
    QVERIFY(ReadMPGroup1(session(), false, "\\\\\\MPQ=10\r\n"));
    QVERIFY(!mpq->HeldNotSet());
    QVERIFY(BoxOf("MPQ")->isChecked());
    QCOMPARE(EditOf("MPQ")->text(), QStringLiteral("10"));
    session().values.SettingsFromFile = false;
}

// A part-2 read that fails in all three passes says so three times; part 1
// once, in the third pass. Neither pass after a good one says anything.
void TstGroupsCS::mpPart2ReadFailureOnEveryPass()
{
    Rig rig(*this);
    FastFailures(rig.sim);
    QVERIFY(OpenDeviceLink(session()));
    // Every MP read, of either part, gets a reply with the marker "ZZ", so both reads fail in
    // every pass.
    rig.sim.setReplyHook([](const QByteArray& line) -> std::optional<QByteArray> {
        if (line.startsWith(kRead + "MP."))
            return Frame(line, "ZZ", {});
        return std::nullopt;
    });
    const QString fail = QStringLiteral("Не удалось прочитать параметры регулятора давления емкости хранения!");
    const vaxtest::ExpectBoxes expected {{fail}};
    MessageService::clearHistory();
    QVERIFY(!ReadMPGroup1(session(), true, std::string()));
    // Part 1 gives its text once; the ExpectBoxes entry describes that one box.
    QCOMPARE(Texts(), QStringList {fail});
    MessageService::clearHistory();
    QVERIFY(!ReadMPGroup2(session(), true, std::string()));
    QCOMPARE(Texts(), (QStringList {fail, fail, fail}));
}

// A real shown with fewer decimals than the controller gave, left as it is,
// is not a change: "Записать изменения" does not send it (nor a value typed
// to the same shown text).
void TstGroupsCS::untouchedRealNotRewritten()
{
    Rig rig(*this);
    rig.sim.setValue("CH", u'H', "40.4");
    rig.sim.setValue("CP", u'F', "99.6");
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadCHGroup(session(), true, std::string()));
    QVERIFY(ReadCPGroup(session(), true, std::string()));
    ClosePort(session());
    // The shown texts are rounded to the decimals the item shows: 40.4 → "40" and 99.6 → "100".
    QCOMPARE(EditOf("CHH")->text(), QStringLiteral("40"));
    QCOMPARE(EditOf("CPF")->text(), QStringLiteral("100"));
    SetWriteChangesMode(session());
    QVERIFY(ValidateCHGroup(session()));
    QVERIFY(ValidateCPGroup(session()));
    QCOMPARE(Cmd("CH"), QByteArray());
    QCOMPARE(Cmd("CP"), QByteArray());
    // Retyping the same shown text is no change either, so CH still has nothing to send.
    EditOf("CHH")->setText(QStringLiteral("40"));
    QVERIFY(ValidateCHGroup(session()));
    QCOMPARE(Cmd("CH"), QByteArray());
    EditOf("CHH")->setText(QStringLiteral("41"));
    QVERIFY(ValidateCHGroup(session()));
    // A different shown value is sent with CH's one decimal: 41 → "H=41.0".
    QCOMPARE(Cmd("CH"), kWrite + "CH.H=41.0");
    // SIL keeps one decimal whatever the controller's reply shows.
    rig.sim.setValue("SI", u'L', "0.47");
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadSIGroup(session(), true, std::string()));
    ClosePort(session());
    // The controller's 0.47 is shown rounded as "0.5".
    QCOMPARE(EditOf("SIL")->text(), QStringLiteral("0.5"));
    SetWriteChangesMode(session());
    QVERIFY(ValidateSIGroup1(session()));
    QCOMPARE(Cmd("SI1"), QByteArray());
    // "Записать всё" sends the controller's own value.
    SetWriteAllMode(session());
    EditOf("CHH")->setText(QStringLiteral("40"));
    QVERIFY(ValidateCHGroup(session()));
    // Write-all sends the controller's 40.4 rather than the shown "40", and L goes out with its
    // value 30.0.
    QCOMPARE(Cmd("CH"), kWrite + "CH.H=40.4L=30.0");
}

// Part 1 of SC (SI) meets a mismatch and reads the whole group back; the
// controller meanwhile shows another value for a part-2 parameter that part 2
// does not send. Part 2 verifies only what it sent: no word about the other
// parameter, whose new value the form shows.
void TstGroupsCS::secondPartVerifiesOnlyWhatItSent_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("rejected");   // part 1: NAME=typed, the controller keeps its value
    QTest::addColumn<QString>("sent");       // part 2: NAME=typed
    QTest::addColumn<QString>("other");      // part 2, not sent: NAME=the controller's new value
    QTest::addColumn<QString>("text");
    QTest::newRow("SC") << "SC" << "SCM=5000" << "SCI=120" << "SCK=77"
                        << "Не удалось изменить допустимую протечку в пункте \"Параметры контроля и калибровки\"!";
    QTest::newRow("SI") << "SI" << "SIS=6000" << "SIM=20" << "SIB=7"
                        << "Не удалось изменить Время стабилизации уровня в пункте \"Настройки узла дозатора\"!";
}

void TstGroupsCS::secondPartVerifiesOnlyWhatItSent()
{
    QFETCH(QString, group);
    QFETCH(QString, rejected);
    QFETCH(QString, sent);
    QFETCH(QString, other);
    QFETCH(QString, text);
    const vaxtest::ExpectBoxes expected {{text}};
    auto nameOf = [](const QString& s) { return s.section(u'=', 0, 0); };
    auto valueOf = [](const QString& s) { return s.section(u'=', 1); };
    // The part ids are the group plus the part digit: "SC" gives "SC1" and "SC2".
    const QString p1 = group + u'1';
    const QString p2 = group + u'2';
    Rig rig(*this);
    QVERIFY(OpenDeviceLink(session()));
    QVERIFY(ReadId(group));
    // The controller's text for the part-2 parameter is kept, because part 1's read-back must
    // restore it.
    const QString sentBefore = EditOf(nameOf(sent))->text();
    EditOf(nameOf(rejected))->setText(valueOf(rejected));
    EditOf(nameOf(sent))->setText(valueOf(sent));
    SetWriteChangesMode(session());
    QVERIFY(FamilyOf(p1).validate(session()));
    QVERIFY(FamilyOf(p2).validate(session()));
    const QByteArray prefix = kWrite + group.toLatin1() + '.';
    // Each part's command holds only its own change, for example "\\\SC.M=5000" and "\\\SC.I=120".
    QCOMPARE(Cmd(p1), prefix + nameOf(rejected).back().toLatin1() + '=' + valueOf(rejected).toLatin1());
    QCOMPARE(Cmd(p2), prefix + nameOf(sent).back().toLatin1() + '=' + valueOf(sent).toLatin1());
    // The simulator keeps part 1's value and, without any write, changes the other part-2
    // parameter, for example SCK to 77.
    rig.sim.rejectWrites(group, nameOf(rejected).back());
    rig.sim.setValue(group, nameOf(other).back(), valueOf(other));
    MessageService::clearHistory();
    const int before = rig.sim.requestCount();
    QVERIFY(FamilyOf(p1).write(session()));
    // Part 1's read-back reads the whole group, so the form shows the controller's new value for
    // the other parameter.
    QCOMPARE(EditOf(nameOf(other))->text(), valueOf(other));
    QCOMPARE(EditOf(nameOf(sent))->text(), sentBefore);   // the read-back shows the controller's
    // Part 2 sends the command built before the writes, even though its edit now shows the
    // controller's old value.
    QVERIFY(FamilyOf(p2).write(session()));
    ClosePort(session());
    // The pending commands still equal those built before the writes. The traffic is part 1, the
    // group's single read command, then part 2, with no read-back after part 2.
    QCOMPARE(rig.requests(before), (QList<QByteArray> {Cmd(p1), kRead + FindGroupDef(session(), group.toStdString())->readCommand.c_str(),
                                                       Cmd(p2)}));
    QCOMPARE(Texts(), QStringList {text});
    QCOMPARE(EditOf(nameOf(sent))->text(), valueOf(sent));   // as sent and confirmed
    // Part 2's verification confirms the value it sent, so the controller and the form agree on
    // 120 (or 20 for SI).
    QCOMPARE(Item<ItemInt>(qPrintable(nameOf(sent)))->ConfirmedValue(), valueOf(sent).toInt());
    QCOMPARE(Item<ItemInt>(qPrintable(nameOf(other)))->value, valueOf(other).toInt());
    QCOMPARE(rig.sim.value(group, nameOf(sent).back()), valueOf(sent));
}

// ---- the whole road ------------------------------------------------------------------

QList<QByteArray> GroupsCSCases::DefReads()
{
    QList<QByteArray> out;
    // A family joins the expected reads only if it has a reader and a non-empty read command, so
    // families without a read command are skipped.
    for (const std::string& id : ReadOrder()) {
        const Family* f = FindFamily(session(), id);
        const GroupDef* d = FindGroupDef(session(), id);
        if (f && f->read && d && !d->readCommand.empty())
            out << kRead + QByteArray::fromStdString(d->readCommand);
    }
    return out;
}

QList<QByteArray> GroupsCSCases::DefWrites()
{
    QList<QByteArray> out;
    for (const std::string& id : WriteOrder()) {
        const Family* f = FindFamily(session(), id);
        const GroupDef* d = FindGroupDef(session(), id);
        // Families whose pending command is empty after validation are skipped, so the list holds
        // only requests that actually go out.
        if (f && f->write && d && !d->writePrefix.empty() && !Cmd(QString::fromStdString(id)).isEmpty())
            out << Cmd(QString::fromStdString(id));
    }
    return out;
}

namespace {

// Keeps the entries of `all` that occur in `wanted`, in `all`'s order and with repeats. Comparing
// the result with `wanted` therefore checks that each wanted request appears once and in that
// order among other traffic.
QList<QByteArray> Only(const QList<QByteArray>& all, const QList<QByteArray>& wanted)
{
    QList<QByteArray> out;
    for (const QByteArray& r : all) {
        if (wanted.contains(r))
            out << r;
    }
    return out;
}

} // namespace

bool GroupsCSCases::ReadEverything()
{
    if (!OpenDeviceLink(session()))
        return false;
    // Identification, probing and the read of all groups run in that order, and a failure stops
    // the chain. The port is closed in every case before returning.
    const bool ok = IdentifyDevice(session()) && ProbeDevice(session()) && ReadAllGroups(session(), true, std::string());
    ClosePort(session());
    return ok;
}


void TstGroupsCS::readAllInFixedOrder()
{
    // The identification shows its version box; no other box is expected during the whole read.
    const vaxtest::ExpectBoxes expected {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    const int before = rig.sim.requestCount();
    QVERIFY(ReadEverything());
    // DefReads gives the expected read requests in ReadOrder, and they must appear once each, in
    // that order, among all requests.
    const QList<QByteArray> reads = DefReads();
    QCOMPARE(Only(rig.requests(before), reads), reads);
    // The groups of tabs C and S (with ML, MP and SS) among them, in their places.
    const QList<QByteArray> ours = {kRead + "ML.PICDJEFGH", kRead + "MP.UDPSQ",          kRead + "MP.RHLTJV",
                                    kRead + "SC.DVMXLIKO",  kRead + "SF.PAST",           kRead + "SF.UBJD",
                                    kRead + "SI.DPASLTZBHERMIJ", kRead + "SS.HL", kRead + "CO.DIC",
                                    kRead + "CP.FI",        kRead + "CH.HL"};
    QCOMPARE(Only(rig.requests(before), ours), ours);
    // Only the identification's box.
    QCOMPARE(Texts(), QStringList {QStringLiteral("Версия: 2.1; Номер устройства = 0123.")});
}

// "Записать всё" and "Записать изменения" through the settings form's
// buttons: every built group's request in the write order; with one change
// per group of tabs C and S only those go out.
void TstGroupsCS::writeAllAndChangesInFixedOrder()
{
    Rig rig(*this, true);
    // The boxes the reading shows, plus the confirmation asked before writing.
    vaxtest::ExpectBoxes expected(ReadingBoxes());
    expected.add({"Записать параметры в устройство?"});
    session().program.DoCheck = 0;   // the simulator's defaults put several signals on one channel
    int beforeAll = 0;
    int beforeChanges = 0;
    QList<QByteArray> allWrites;
    // Each script step runs on one showing of the form. The first presses write-all, the second
    // types one change per group part and presses write-changes, and the third cancels.
    DialogScript formScript(&form(), {
        [&] {
            beforeAll = rig.sim.requestCount();
            form().SendToDeviceAllBitBtn->click();
        },
        [&] {
            // Collected after the write-all pass, while the pending commands still hold the
            // write-all requests.
            allWrites = DefWrites();
            beforeChanges = rig.sim.requestCount();
            EditOf("MLJ")->setText(QStringLiteral("20"));
            EditOf("MPQ")->setText(QStringLiteral("150"));
            EditOf("MPR")->setText(QStringLiteral("900"));
            // SIL's -0.3 goes out with two decimals as "SI.L=-0.30".
            EditOf("SIL")->setText(QStringLiteral("-0.3"));
            EditOf("SIE")->setText(QStringLiteral("0"));
            EditOf("SCL")->setText(QStringLiteral("300"));
            EditOf("SCO")->setText(QStringLiteral("5"));
            EditOf("SFT")->setText(QStringLiteral("100"));
            EditOf("SFD")->setText(QStringLiteral("0"));
            EditOf("SSL")->setText(QStringLiteral("250"));
            // COC's 17.5 goes out as "C=17.50", while the controller keeps it as "17.5".
            EditOf("COC")->setText(QStringLiteral("17.5"));
            EditOf("CPI")->setText(QStringLiteral("2000"));
            EditOf("CHL")->setText(QStringLiteral("25"));
            form().SaveOnlyChangesBitBtn->click();
        },
        [&] { form().CancelBitBtn->click(); },
    });
    // The menu item reads the device and then shows the form, which is where the script steps run.
    RunMenu(program().ReadSettingsMenuItem);
    ClosePort(session());
    QCOMPARE(formScript.shown, 3);
    // Only the requests between the write-all press and the write-changes press are taken, and
    // WritesOf keeps only their writes.
    const QList<QByteArray> all = WritesOf(rig.requests(beforeAll).mid(0, beforeChanges - beforeAll));
    QVERIFY(!allWrites.isEmpty());
    QCOMPARE(Only(all, allWrites), allWrites);
    // MPQ and MPR are written only when changed, in "Записать всё" too.
    const QList<QByteArray> ours = {kWrite + "ML.P=500I=500C=60D=10J=10E=10F=60G=10H=30",
                                    kWrite + "MPU=500D=5.00P=100S=1000",
                                    kWrite + "MPH=1000L=100T=1000J=10V=1000",
                                    kWrite + "SC.D=100V=100M=1000X=0L=100", kWrite + "SC.I=60K=10O=10",
                                    kWrite + "SF.P=50A=1000S=5000T=60",     kWrite + "SF.U=100B=5J=10D=1",
                                    kWrite + "SI.D=100P=50A=1000S=5000L=0.50T=100",
                                    kWrite + "SI.R=1.00M=10I=1J=10Z=1000B=5H=100E=100",
                                    kWrite + "SS.H=2000L=200",              kWrite + "CO.D=850.000I=10.00C=16.00",
                                    kWrite + "CP.F=100.0I=1000",            kWrite + "CH.H=40.0L=30.0"};
    QCOMPARE(Only(all, ours), ours);
    // The changes pass must send exactly these thirteen requests in the write order and nothing
    // else, not even CO's read-back.
    const QList<QByteArray> changes = WritesOf(rig.requests(beforeChanges));
    QCOMPARE(changes, (QList<QByteArray> {kWrite + "ML.J=20", kWrite + "MPQ=150", kWrite + "MPR=900",
                                          kWrite + "SC.L=300", kWrite + "SC.O=5", kWrite + "SF.T=100",
                                          kWrite + "SF.D=0", kWrite + "SI.L=-0.30", kWrite + "SI.E=0",
                                          kWrite + "SS.L=250", kWrite + "CO.C=17.50", kWrite + "CP.I=2000",
                                          kWrite + "CH.L=25.0"}));
    // No text may report a failure; other texts such as confirmations are allowed.
    for (const QString& t : Texts())
        QVERIFY2(!t.startsWith(QStringLiteral("Не удалось")), qPrintable(t));
    QCOMPARE(rig.sim.value("CO", u'C'), QStringLiteral("17.5"));   // the controller's precision
}

// A configuration file of every built group, loaded again and saved again:
// the same bytes; the groups of tabs C and S on their lines.
void TstGroupsCS::configurationFileRoundTrip()
{
    const vaxtest::ExpectBoxes expected {{"Версия: 2.1; Номер устройства = 0123."}};
    Rig rig(*this);
    // A three-decimal COD checks that the controller's decimals survive saving and loading.
    rig.sim.setValue("CO", u'D', "805.125");
    // SCK is missing during the read, so it is empty. The field is restored afterwards so that the
    // simulator answers completely again.
    rig.sim.omitField("SC", u'K');
    QVERIFY(ReadEverything());
    rig.sim.omitField("SC", u'K', false);
    session().program.DoCheck = 0;
    SetWriteAllMode(session());
    // Validation in write-all mode comes before saving.
    QVERIFY(ValidateAllGroups(session()));
    const QString a = rig.dir.filePath("a.vcfg");
    SaveConfigurationFile(session(), a);
    const QByteArray bytes = ReadFile(a);
    // The file's exact CR LF count is pinned, so an added or dropped line shows up.
    QCOMPARE(bytes.count("\r\n"), 229);
    QVERIFY(bytes.contains("\r\n\\\\\\SFP=50\r\n\\\\\\SFA=1000\r\n\\\\\\SFS=5000\r\n\\\\\\SFT=60\r\n\\\\\\SFU=100\r\n"
                           "\\\\\\SFB=5\r\n\\\\\\SFD=1\r\n\\\\\\SFJ=10\r\n"));
    // The empty SCK leaves an empty line between SCI and SCO ("\r\n\r\n"). The CO reals keep their
    // read decimals: "805.125", "10.0", "16.0".
    QVERIFY(bytes.contains("\r\n\\\\\\SCD=100\r\n\\\\\\SCV=100\r\n\\\\\\SCM=1000\r\n\\\\\\SCX=0\r\n\\\\\\SCL=100\r\n"
                           "\\\\\\SCI=60\r\n\r\n\\\\\\SCO=10\r\n\\\\\\COD=805.125\r\n\\\\\\COI=10.0\r\n"
                           "\\\\\\COC=16.0\r\n\\\\\\CHH=40\r\n\\\\\\CHL=30\r\n\\\\\\CPF=100\r\n\\\\\\CPI=1000\r\n"
                           "\\\\\\SSH=2000\r\n\\\\\\SSL=200\r\n"));
    // The SI block is followed directly by the SC block that starts with SCD. SIL and SIR keep one
    // decimal: "0.5" and "1.0".
    QVERIFY(bytes.contains("\r\n\\\\\\SID=100\r\n\\\\\\SIP=50\r\n\\\\\\SIA=1000\r\n\\\\\\SIS=5000\r\n\\\\\\SIL=0.5\r\n"
                           "\\\\\\SIT=100\r\n\\\\\\SIZ=1000\r\n\\\\\\SIB=5\r\n\\\\\\SIH=100\r\n\\\\\\SIE=100\r\n"
                           "\\\\\\SIR=1.0\r\n\\\\\\SIM=10\r\n\\\\\\SII=1\r\n\\\\\\SIJ=10\r\n\\\\\\SCD=100\r\n"));
    // MP1 and MP2 follow each other, then ML. The file carries MPQ=100 and MPR=1000, which the
    // write-all request leaves out.
    QVERIFY(bytes.contains("\r\n\\\\\\MPU=500\r\n\\\\\\MPD=5.0\r\n\\\\\\MPP=100\r\n\\\\\\MPS=1000\r\n"
                           "\\\\\\MPQ=100\r\n\\\\\\MPR=1000\r\n\\\\\\MPH=1000\r\n\\\\\\MPL=100\r\n"
                           "\\\\\\MPT=1000\r\n\\\\\\MPJ=10\r\n\\\\\\MPV=1000\r\n\\\\\\MLP=500\r\n"
                           "\\\\\\MLI=500\r\n\\\\\\MLC=60\r\n\\\\\\MLD=10\r\n\\\\\\MLJ=10\r\n"
                           "\\\\\\MLE=10\r\n\\\\\\MLF=60\r\n\\\\\\MLG=10\r\n\\\\\\MLH=30\r\n"));

    session().values.SettingsFromFile = true;
    QVERIFY(LoadSettingsFile(session(), a));
    // The empty SCK stays unticked after loading, and COD keeps its three decimals.
    QVERIFY(!BoxOf("SCK")->isChecked());
    QCOMPARE(EditOf("COD")->text(), QStringLiteral("805.125"));
    SetWriteAllMode(session());
    QVERIFY(ValidateAllGroups(session()));
    const QString b = rig.dir.filePath("b.vcfg");
    SaveConfigurationFile(session(), b);
    // Saving the loaded settings again must reproduce the first file byte for byte.
    QCOMPARE(ReadFile(b), bytes);
    session().values.SettingsFromFile = false;
}

QTEST_MAIN(TstGroupsCS)
#include "tst_groups_cs.moc"
