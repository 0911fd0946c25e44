// A protocol of a million entries: every line kept, shown and saved exactly,
// and what the list does for it as little as for a short one (counted).
// How fast and how small it stays is measured in bench/bench_protocol.
#include "Controls.h"
#include "MouseEvents.h"
#include "Saving.h"
#include "controls/TOutButton/TOutButton.h"
#include "core/FormatHundredths.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIdentityProxyModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Must stay a multiple of 4, or the division in kLines loses a part: 250,000 rounds of four
// entries make five lines each, 1,250,000 in all. It also makes the last entry, number 999,999, a
// Stop, which the checks on the last rows rely on.
constexpr int kEntries = 1'000'000;
// A Reset makes two lines.
constexpr int kLines = kEntries / 4 * 5;

// The stopwatch's own kinds of entry, in turn, a Reset among them.
zeitquell::ProtocolEntry EntryNumber(int n)
{
    // The largest time is 999,999 * 13 = 12,999,987 hundredths, or 36:06:39,87, well within 32
    // bits.
    const auto time = static_cast<std::uint32_t>(n);
    switch (n % 4) {
    case 0:
        return zeitquell::ProtocolEntry::Start();
    case 1:
        return zeitquell::ProtocolEntry::Split(time * 7, std::uint64_t(n));
    case 2:
        return zeitquell::ProtocolEntry::Reset();
    default:
        return zeitquell::ProtocolEntry::Stop(time * 13);
    }
}

// Its lines as the file holds them, written out here by hand.
std::string LinesOfNumber(int n)
{
    const auto time = static_cast<std::uint32_t>(n);
    // The cases must stay in step with EntryNumber. Number 1 gives "00:00:00,07 (Zw.Z. 1)" and
    // number 3 gives "00:00:00,39 (Stop)".
    switch (n % 4) {
    case 0:
        return "--- Start ---\r\n";
    case 1:
        return zeitquell::FormatHundredths(time * 7) + " (Zw.Z. " + std::to_string(n) + ")\r\n";
    case 2:
        return "--- Reset ---\r\n\r\n";
    default:
        return zeitquell::FormatHundredths(time * 13) + " (Stop)\r\n";
    }
}

// What the list asks of its rows: measured and painted through its
// delegate, and looked up and read through its model.
struct RowWork {
    int measured = 0;
    int painted = 0;
    int lookedUp = 0;
    int read = 0;
};

class CountingDelegate final : public QStyledItemDelegate {
public:
    CountingDelegate(RowWork& work, QObject* parent)
        : QStyledItemDelegate(parent)
        , work_(work)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++work_.measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++work_.painted;
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    RowWork& work_;
};

class CountingModel final : public QIdentityProxyModel {
public:
    CountingModel(RowWork& work, QObject* parent)
        : QIdentityProxyModel(parent)
        , work_(work)
    {
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        ++work_.lookedUp;
        return QIdentityProxyModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        ++work_.read;
        return QIdentityProxyModel::data(index, role);
    }

private:
    RowWork& work_;
};

// Counts what list does from now on, its first layout and painting among
// them when it was just shown.
void CountRowWork(QListView& list, QAbstractItemModel& model, RowWork& work)
{
    auto* counting = new CountingModel(work, &list);
    counting->setSourceModel(&model);
    list.setItemDelegate(new CountingDelegate(work, &list));
    list.setModel(counting);
}

}  // namespace

class TestLongProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void millionLinesAreKeptShownAndSavedExactly();
    void theListWorksOnlyTheRowsItShows_data();
    void theListWorksOnlyTheRowsItShows();
};

void TestLongProtocol::millionLinesAreKeptShownAndSavedExactly()
{
    TProtForm form;
    QCryptographicHash expected(QCryptographicHash::Sha256);
    qint64 expectedSize = 0;
    for (int n = 0; n < kEntries; ++n) {
        // Hash and size grow along with the entries, so the expected file is never held in memory
        // as a whole.
        const std::string lines = LinesOfNumber(n);
        expected.addData(QByteArrayView(lines.data(), qsizetype(lines.size())));
        expectedSize += qint64(lines.size());
        form.AppendEntry(EntryNumber(n));
    }
    QCOMPARE(form.Model().rowCount(), kLines);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Control<QListView>(form, "Protocol")->scrollToBottom();
    const QAbstractItemModel* model = Control<QListView>(form, "Protocol")->model();
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("--- Start ---"));
    // The hand-written line ends in a line break, which a row does not have; trimmed() takes it
    // off.
    QCOMPARE(
        model->index(kLines - 1, 0).data().toString(), QString::fromStdString(LinesOfNumber(kEntries - 1)).trimmed());
    // Counted from the end, the Stop is preceded by the Reset's empty line and then by its text.
    QCOMPARE(model->index(kLines - 2, 0).data().toString(), QString());
    QCOMPARE(model->index(kLines - 3, 0).data().toString(), QStringLiteral("--- Reset ---"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang.txt"));
    QVERIFY(SaveAndWait(form, path));
    // Opened without the Text flag, so the "\r\n" line ends reach the hash unchanged.
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.size(), expectedSize);
    QCryptographicHash actual(QCryptographicHash::Sha256);
    // Reads the file to its end in pieces and returns false if that fails, so a partial read
    // cannot pass for a hash.
    QVERIFY(actual.addData(&saved));
    QCOMPARE(actual.result().toHex(), expected.result().toHex());

    mouse::Click(Control<TOutButton>(form, "Delete"));
    QCOMPARE(form.Model().rowCount(), 0);
}

void TestLongProtocol::theListWorksOnlyTheRowsItShows_data()
{
    QTest::addColumn<int>("entries");
    QTest::addRow("a thousand") << 1'000;
    QTest::addRow("a million") << kEntries;
}

void TestLongProtocol::theListWorksOnlyTheRowsItShows()
{
    QFETCH(int, entries);
    TProtForm form;
    for (int n = 0; n < entries; ++n)
        form.AppendEntry(EntryNumber(n));

    RowWork work;
    form.show();
    auto* list = Control<QListView>(form, "Protocol");
    CountRowWork(*list, const_cast<ProtocolModel&>(form.Model()), work);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    // A row cut off at the bottom is shown too.
    const int rowsShown = list->viewport()->height() / rowHeight + 1;
    // A row shown is measured, painted and looked up once or twice (its
    // width, its selection), and a few roles of it are read.
    const auto checkBounded = [rowsShown](const RowWork& counted, const char* when) {
        const QString counts = QStringLiteral("%1: %2 measured, %3 painted, %4 looked up, %5 read, %6 rows shown")
                                   .arg(QLatin1String(when))
                                   .arg(counted.measured)
                                   .arg(counted.painted)
                                   .arg(counted.lookedUp)
                                   .arg(counted.read)
                                   .arg(rowsShown);
        QVERIFY2(counted.measured <= 2 * rowsShown, qPrintable(counts));
        QVERIFY2(counted.painted <= 2 * rowsShown, qPrintable(counts));
        QVERIFY2(counted.lookedUp <= 2 * rowsShown, qPrintable(counts));
        QVERIFY2(counted.read <= 32 * rowsShown, qPrintable(counts));
    };
    QVERIFY2(work.painted >= rowsShown - 1, "the window shows its rows");
    checkBounded(work, "opened");
    if (QTest::currentTestFailed())
        return;

    // A split below the rows shown, then with the list at its bottom,
    // where the new row is painted.
    for (const bool atBottom : { false, true }) {
        if (atBottom) {
            list->scrollToBottom();
            QCoreApplication::processEvents();
        }
        work = RowWork();
        form.AppendEntry(zeitquell::ProtocolEntry::Split(1, std::uint64_t(entries)));
        QCoreApplication::processEvents();
        checkBounded(work, atBottom ? "a split at the bottom" : "a split below");
        if (QTest::currentTestFailed())
            return;
    }

    // Ctrl+A, then Ctrl+C: every row picked and copied.
    work = RowWork();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::processEvents();
    checkBounded(work, "every row picked and copied");
    const QItemSelection picked = list->selectionModel()->selection();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().top(), 0);
    QCOMPARE(picked.first().bottom(), list->model()->rowCount() - 1);
}

QTEST_MAIN(TestLongProtocol)
#include "tst_LongProtocol.moc"
