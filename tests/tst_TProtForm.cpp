/*
 * Tests the protocol window from the outside: lines are appended to a TProtForm, its buttons, keys
 * and dialogs are worked as a user would, and the result is read from the list, the clipboard or
 * the files on disk. Each test function or data row gets a new window and an empty temporary
 * folder, so whatever lies in that folder afterwards was put there by the test or the save.
 * Answers to modal dialogs are registered before the action that opens them. A save ends later
 * than the call or click that starts it, so tests wait for its end before reading files. Two tests
 * give the window a saver that holds the write halfway, to look at the time in between.
 */
#include "Controls.h"
#include "EventLoopHelpers.h"
#include "Files.h"
#include "MouseEvents.h"
#include "Saving.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/UniformList/UniformListView.h"
#include "core/ProtocolFileTypes.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QAbstractProxyModel>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Fills the save dialog's name and accepts it, once it is open.
void AnswerSaveDialog(const QString& fileName)
{
    // Call this before the click on Save, so that the answer is waiting when the dialog appears.
    WhenModal([fileName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // Inside a lambda QVERIFY returns from the lambda only; the test function goes on and has
        // to notice by its own checks.
        QVERIFY(dialog);
        // The object name inside Qt's own file dialog. A native dialog of the platform has no such
        // child, and the check below would fail.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(fileName);
        // Return is sent from the next turn of the event loop, when this handler is finished.
        // Accepting can open the overwrite question, which needs a handler of its own. With the
        // field as context, the timer is dropped if the dialog goes first.
        QTimer::singleShot(0, edit, [edit]() { QTest::keyClick(edit, Qt::Key_Return); });
    });
}

}  // namespace

class TestTProtForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void design();
    void linesAppendedWhileHiddenAreShown();
    void savesEveryLineWithCrLf();
    void savesEmptyProtocolAsEmptyFile();
    void saveDialogWritesChosenFileAndAddsSuffix();
    void overwriteAsksAndReplaces();
    void cancelWritesNothing();
    void closeIsRefusedBehindItsDialogs_data();
    void closeIsRefusedBehindItsDialogs();
    void failedSaveTellsWhyAndLosesNothing_data();
    void failedSaveTellsWhyAndLosesNothing();
    void shortWriteFailsAndKeepsOldFile();
    void saveRunsOffTheEventLoopShowingItsProgress();
    void endingWaitsForTheSaveOrCancelsIt_data();
    void endingWaitsForTheSaveOrCancelsIt();
    void saveDialogNamesTypesWithoutReadingFiles();
    void saveDialogListsSizesAndDatesInGerman();
    void deleteClearsAndCloseHidesKeepingLines();
    void movesToCornerOnEveryShowKeepingSize();
    void releaseOverListOrButtonDropsHover();
    void copiesTheSelectedLines();
    void listMovesAndScrollsByRows();
    void aWideLineScrollsFullyIntoView();
    void savesAsTheNamedOrChosenType_data();
    void savesAsTheNamedOrChosenType();

private:
    // Appends the entries whose lines are in kSession and whose saved form is in kSessionBytes;
    // the three constants have to describe the same session.
    void AppendSession()
    {
        for (const zeitquell::ProtocolEntry& entry : kSessionEntries)
            form_->AppendEntry(entry);
    }

    // Created hidden by init() and without a parent; tests about geometry, focus or keys show it
    // first.
    TProtForm* form_ = nullptr;
    // A fresh folder for every test function.
    std::unique_ptr<QTemporaryDir> dirHolder_;
    // Set by init() to the folder dirHolder_ owns. It is a path and does not keep the folder
    // alive.
    QDir dir_;
};

void TestTProtForm::init()
{
    form_ = new TProtForm;
    // Replacing the holder removes the previous test's folder with all it contains.
    dirHolder_ = std::make_unique<QTemporaryDir>();
    // A failed check in init() keeps the test function from running, so no test works in a missing
    // folder.
    QVERIFY(dirHolder_->isValid());
    dir_.setPath(dirHolder_->path());
}

void TestTProtForm::cleanup()
{
    // The folder goes later, when the holder is replaced, so it is still there while the window is
    // destroyed.
    delete form_;
}

void TestTProtForm::design()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("Zeitquell 1:100 Protokoll"));
    QCOMPARE(Control<TOutButton>(*form_, "Save")->Caption(), QStringLiteral("Speichern..."));
    QCOMPARE(Control<TOutButton>(*form_, "Delete")->Caption(), QStringLiteral("Löschen"));
    QCOMPARE(Control<TOutButton>(*form_, "Exit")->Caption(), QStringLiteral("Schließen"));
    // The dialog exists before Save is first clicked, which lets other tests set its directory
    // beforehand.
    QFileDialog* dialog = form_->SaveDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Protokoll speichern"));
    QCOMPARE(dialog->nameFilters(),
        QStringList(
            { QStringLiteral("Textdateien (*.txt)"), QStringLiteral("Tabellen für Tabellenkalkulationen (*.csv)") }));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Textdateien (*.txt)"));
    // Matches the filter selected at the start: a name typed without an ending becomes a text
    // file.
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Modal to this window only; it asks itself before overwriting (overwriteAsksAndReplaces).
    QCOMPARE(dialog->parentWidget(), form_);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);

    // Positions and sizes are settled by the layout once the window is shown, so they are checked
    // after this.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // Buttons from top to bottom below the list, each 20 high and full width.
    QCOMPARE(Control<TOutButton>(*form_, "Save")->height(), 20);
    QCOMPARE(Control<TOutButton>(*form_, "Save")->width(), form_->width());
    QVERIFY(Control<QListView>(*form_, "Protocol")->geometry().bottom() < Control<TOutButton>(*form_, "Save")->y());
    QVERIFY(Control<TOutButton>(*form_, "Save")->y() < Control<TOutButton>(*form_, "Delete")->y());
    QVERIFY(Control<TOutButton>(*form_, "Delete")->y() < Control<TOutButton>(*form_, "Exit")->y());
    // QRect::bottom() is top + height - 1, the last pixel row inside; the lowest button leaves no
    // gap beneath it.
    QCOMPARE(Control<TOutButton>(*form_, "Exit")->geometry().bottom(), form_->height() - 1);
}

void TestTProtForm::linesAppendedWhileHiddenAreShown()
{
    // The lines arrive before the window has ever been shown, as they do when timing starts with
    // the protocol closed.
    AppendSession();
    QVERIFY(!form_->isVisible());
    form_->show();
    QAbstractItemModel* model = Control<QListView>(*form_, "Protocol")->model();
    QCOMPARE(model->rowCount(), kSession.size());
    for (int row = 0; row < kSession.size(); ++row)
        QCOMPARE(model->index(row, 0).data().toString(), QString::fromLatin1(kSession[row]));
}

void TestTProtForm::savesEveryLineWithCrLf()
{
    AppendSession();
    const QString path = dir_.filePath(QStringLiteral("session.txt"));
    QVERIFY(SaveAndWait(*form_, path));
    // Compared as bytes, since reading as text could hide a wrong line end.
    QCOMPARE(ReadAll(path), kSessionBytes);
    // Saving must not empty the list; only Delete does.
    QCOMPARE(form_->Model().rowCount(), kSession.size());
}

void TestTProtForm::savesEmptyProtocolAsEmptyFile()
{
    const QString path = dir_.filePath(QStringLiteral("empty.txt"));
    // The old content makes the case telling: a save that skipped an empty protocol would leave it
    // in place.
    QVERIFY(WriteFile(path, "old content"));
    QVERIFY(SaveAndWait(*form_, path));
    QVERIFY(QFile::exists(path));
    // An empty protocol has no heading and no lone line end, so the file has zero bytes.
    QCOMPARE(ReadAll(path), QByteArray());
}

void TestTProtForm::saveDialogWritesChosenFileAndAddsSuffix()
{
    AppendSession();
    // A folder with umlauts: names are not mangled on the way to the disk.
    QVERIFY(dir_.mkdir(QStringLiteral("Läufe Größe")));
    // Typed without an ending; the dialog has to add ".txt" before the file is written.
    const QString base = dir_.filePath(QStringLiteral("Läufe Größe/lauf"));
    AnswerSaveDialog(base);
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    // One CR LF per line, the last included, so the count equals the number of lines.
    QCOMPARE(ReadAll(base + QStringLiteral(".txt")).count("\r\n"), kSession.size());
}

// Saves three times under one name: to a new file, over it with Yes, and over it with No. The
// protocol grows by one line before each, so the content tells which of the saves reached the
// disk.
void TestTProtForm::overwriteAsksAndReplaces()
{
    const QString path = dir_.filePath(QStringLiteral("twice.txt"));
    form_->AppendEntry(zeitquell::ProtocolEntry::Start());
    AnswerSaveDialog(path);
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    QCOMPARE(ReadAll(path), QByteArray("--- Start ---\r\n"));

    // Times are given in hundredths of a second: 580 is 5 s and 80 hundredths, written as
    // 00:00:05,80.
    form_->AppendEntry(zeitquell::ProtocolEntry::Stop(580));
    QString asked;
    // Two handlers are now waiting, registered in the order in which their dialogs open: first the
    // save dialog, then the question.
    AnswerSaveDialog(path);
    // The overwrite question opens from within the dialog once it is accepted.
    WhenModal<QMessageBox>([&asked](QMessageBox* box) {
        asked = box->text();
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // No is the default, so a hasty Return does not replace a file. The cast is needed because
        // QCOMPARE wants both sides of one type, and defaultButton() returns a QPushButton.
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    // Read after the save has ended; had the question never appeared, the text would still be
    // empty.
    QCOMPARE(asked, QStringLiteral("twice.txt already exists.\nDo you want to replace it?"));
    QCOMPARE(ReadAll(path), QByteArray("--- Start ---\r\n00:00:05,80 (Stop)\r\n"));

    // No: nothing is written, and the dialog stays for another name.
    form_->AppendEntry(zeitquell::ProtocolEntry::Reset());
    AnswerSaveDialog(path);
    WhenModal<QMessageBox>([](QMessageBox* box) {
        box->button(QMessageBox::No)->click();
        // After No the save dialog is the active modal widget again, but not before this handler
        // returns and the question closes. Rejecting it is therefore left to the next turn of the
        // event loop.
        QTimer::singleShot(0, qApp, []() { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    // The line of the Reset appended before is missing, as the old file was kept.
    QCOMPARE(ReadAll(path), QByteArray("--- Start ---\r\n00:00:05,80 (Stop)\r\n"));
}

void TestTProtForm::cancelWritesNothing()
{
    AppendSession();
    WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    // True here although nothing was saved: SaveEnds() tells that the step is over, not that a
    // file was written.
    QVERIFY(SaveEnds(*form_));
    // Neither a file nor a folder: cancelling must not leave even an empty target.
    QCOMPARE(dir_.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(form_->Model().rowCount(), kSession.size());
}

void TestTProtForm::closeIsRefusedBehindItsDialogs_data()
{
    QTest::addColumn<QString>("open");
    // addRow() takes a printf format, so the text goes in through "%s".
    for (const char* open : { "the save dialog", "its question", "a failed save's message" })
        QTest::addRow("%s", open) << QString::fromLatin1(open);
}

void TestTProtForm::closeIsRefusedBehindItsDialogs()
{
    QFETCH(QString, open);
    AppendSession();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    const QString path = dir_.filePath(QStringLiteral("lauf.txt"));
    // The file exists so that choosing its name brings up the question; in all three cases it also
    // shows that nothing was written.
    QVERIFY(WriteFile(path, "old\r\n"));

    // A compositor's close of the window (KWin's title bar, sway's kill)
    // reaches it as a close event: refused, the step stays open and in front.
    bool refused = false;
    const auto closeIsRefused = [&](QWidget* step) {
        form_->windowHandle()->close();
        // All three have to hold: the window stays, the dialog stays, and the dialog is still the
        // one that takes input. Kept in a variable because a failed check inside the handler would
        // not end the test.
        refused = form_->isVisible() && step->isVisible() && QApplication::activeModalWidget() == step;
    };
    if (open == u"the save dialog") {
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            closeIsRefused(dialog);
            // The handler closes the step itself; otherwise the wait for the end of the save would
            // not finish.
            dialog->reject();
        });
        mouse::Click(Control<TOutButton>(*form_, "Save"));
    } else if (open == u"its question") {
        AnswerSaveDialog(path);
        // The handler for the question is registered after AnswerSaveDialog(), in the order the
        // two appear.
        WhenModal<QMessageBox>([&](QMessageBox* question) {
            closeIsRefused(question);
            question->button(QMessageBox::No)->click();
            QTimer::singleShot(0, qApp, []() { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
        });
        mouse::Click(Control<TOutButton>(*form_, "Save"));
    } else {
        WhenModal<QMessageBox>([&](QMessageBox* failure) {
            closeIsRefused(failure);
            failure->accept();
        });
        // The folder "nowhere" does not exist, so the save fails and brings up its message.
        QVERIFY(!SaveAndWait(*form_, dir_.filePath(QStringLiteral("nowhere/lauf.txt"))));
    }
    // The last dialog may close a moment after the save has ended; the plain close below needs it
    // gone.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(refused);
    QVERIFY(form_->isVisible());
    QCOMPARE(ReadAll(path), QByteArray("old\r\n"));
    // With nothing open, the close hides it as ever.
    form_->windowHandle()->close();
    QVERIFY(!form_->isVisible());
}

void TestTProtForm::failedSaveTellsWhyAndLosesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");

    // Each reason is a part of the message, in the program's language, and must name the actual
    // obstacle and not just say that saving failed.
    QTest::addRow("missing folder") << QStringLiteral("nowhere/protocol.txt") << QStringLiteral("existiert nicht");
    QTest::addRow("path under a regular file")
        << QStringLiteral("plain.txt/protocol.txt") << QStringLiteral("ist eine Datei, kein Ordner");
    QTest::addRow("folder as target") << QStringLiteral("folder") << QStringLiteral("Das Ziel ist ein Ordner");
}

void TestTProtForm::failedSaveTellsWhyAndLosesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);

    // This file plays two parts: in one row it stands where a folder would have to be, and in all
    // rows it must come through unchanged.
    const QString plain = dir_.filePath(QStringLiteral("plain.txt"));
    QVERIFY(WriteFile(plain, "keep me\r\n"));
    // The folder is given content, so that a save which replaced or emptied it would be noticed.
    QVERIFY(dir_.mkpath(QStringLiteral("folder/inside")));
    AppendSession();

    const QString path = dir_.filePath(target);
    QString message;
    WhenModal([&message](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        message = box->text();
        box->accept();
    });
    // The message is answered while this waits; the result is false once the user has been told.
    QVERIFY(!SaveAndWait(*form_, path));

    // The message shows the path in the platform's own notation, so the expected text is converted
    // likewise.
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(form_->Model().rowCount(), kSession.size());
    QCOMPARE(ReadAll(plain), QByteArray("keep me\r\n"));
    QVERIFY(QFileInfo(dir_.filePath(QStringLiteral("folder/inside"))).isDir());
    // No temporary file is left behind anywhere.
    QCOMPARE(dir_.entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        (QStringList { QStringLiteral("folder"), QStringLiteral("plain.txt") }));
}

void TestTProtForm::shortWriteFailsAndKeepsOldFile()
{
    // A file size limit makes the kernel cut writes short, as a full disk
    // does, and it binds root too.
    for (int n = 0; n < 5000; ++n)
        form_->AppendEntry(zeitquell::ProtocolEntry::Split(327, 1));
    const QString path = dir_.filePath(QStringLiteral("old.txt"));
    QVERIFY(WriteFile(path, "old protocol\r\n"));

    QString message;
    QStringList entriesWhileTold;
    WhenModal([&](QWidget* modal) {
        message = qobject_cast<QMessageBox*>(modal)->text();
        // The partly written temporary file is gone before the user is told.
        entriesWhileTold = dir_.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        qobject_cast<QDialog*>(modal)->accept();
    });
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without special rights.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: a failing QVERIFY here would leave the function with
    // the limit still in force, and it applies to all the process writes.
    const bool saved = SaveAndWait(*form_, path);
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    // The system's own reason has to reach the user, here that of the file size limit.
    QVERIFY2(message.contains(QStringLiteral("Dateigrößenbeschränkung")), qPrintable(message));
    // The old file is whole, so the new content was not written straight into it.
    QCOMPARE(ReadAll(path), QByteArray("old protocol\r\n"));
    QCOMPARE(entriesWhileTold, QStringList { QStringLiteral("old.txt") });
    QCOMPARE(dir_.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { QStringLiteral("old.txt") });
    QCOMPARE(form_->Model().rowCount(), 5000);
}

void TestTProtForm::saveRunsOffTheEventLoopShowingItsProgress()
{
    // Declared before the window so that it is destroyed after it: the window's save may use it up
    // to the end.
    HeldSaver slowDisk;
    TProtForm form(nullptr, slowDisk.Saver());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const zeitquell::ProtocolEntry& entry : kSessionEntries)
        form.AppendEntry(entry);
    const QString path = dir_.filePath(QStringLiteral("langsam.txt"));
    auto* save = Control<TOutButton>(form, "Save");
    auto* del = Control<TOutButton>(form, "Delete");

    // Worked out before the save starts, from the same entries and file type, as the total that
    // the progress is measured against.
    const auto bytes = zeitquell::FileBytes(form.Model().Entries(), zeitquell::DefaultFileType());
    form.StartSave(path);
    // From here on the save is known to be under way and held, so the checks below do not race
    // with its end.
    QTRY_VERIFY(slowDisk.Started());
    // The event loop goes on: lines come in, and the window says what it is doing.
    form.AppendEntry(zeitquell::ProtocolEntry::Split(999, 2));
    QVERIFY(form.Saving());
    // Neither may be used meanwhile: a second save would compete with this one, and Delete would
    // clear lines not yet known to be saved.
    QVERIFY(!save->isEnabled() && !del->isEnabled());
    auto* progress = form.findChild<QProgressBar*>();
    QVERIFY(progress);
    QVERIFY(!progress->isVisible());  // not for a save that may be over at once
    QTRY_VERIFY(progress->isVisible());
    // Half written, in thousandths.
    QTRY_COMPARE(progress->value(), int(bytes / 2 * 1000 / bytes));
    QLabel* status = progress->parentWidget()->findChild<QLabel*>();
    QVERIFY2(status->text().contains(QStringLiteral("„langsam.txt“ wird gespeichert")), qPrintable(status->text()));
    // Löschen and a second save wait for this one.
    mouse::Click(del);
    form.StartSave(dir_.filePath(QStringLiteral("zweite.txt")));
    // The session and the one line added during the save: nothing was deleted.
    QCOMPARE(form.Model().rowCount(), kSession.size() + 1);

    // Set up before the disk is released, so the signal cannot come unseen.
    QSignalSpy ended(&form, &TProtForm::SaveEnded);
    slowDisk.Release();
    QVERIFY(ended.wait());
    QCOMPARE(ended.first().first().toBool(), true);
    QVERIFY(save->isEnabled() && del->isEnabled());
    QVERIFY(!progress->isVisible());
    // The label is too narrow a place to rely on for a long path, so the full one is looked for in
    // the tool tip.
    QVERIFY2(status->toolTip() == QStringLiteral("Gespeichert in „%1“").arg(path), qPrintable(status->toolTip()));
    QVERIFY(status->isVisible());
    // The file holds the lines of the moment the save began; the one written meanwhile is the next save's.
    QCOMPARE(ReadAll(path).count("\r\n"), kSession.size());
    // The request made during the save was dropped and not put off until later.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("zweite.txt"))));
    // A further save works, so the window has returned to its idle state.
    QVERIFY(SaveAndWait(form, path));
    QCOMPARE(ReadAll(path).count("\r\n"), kSession.size() + 1);
}

void TestTProtForm::endingWaitsForTheSaveOrCancelsIt_data()
{
    QTest::addColumn<bool>("diskLetGo");  // the slow disk lets the save go on
    QTest::addColumn<int>("graceMs");
    QTest::addColumn<bool>("hurried");  // a second signal came
    QTest::addColumn<bool>("saved");
    // 3'600'000 ms is an hour, far longer than a test may take, so this row passes in reasonable
    // time only if the wait ends with the save.
    QTest::addRow("the save finishes in its time") << true << 3'600'000 << false << true;
    QTest::addRow("past its time it is cancelled") << false << 50 << false << false;
    // Again an hour of grace, with the disk still holding: only the second signal can end the
    // wait.
    QTest::addRow("a second signal cancels it at once") << false << 3'600'000 << true << false;
}

void TestTProtForm::endingWaitsForTheSaveOrCancelsIt()
{
    // The program ends off its event loop during a save held by a slow
    // disk: the file holds the whole protocol or, cancelled, its old content.
    QFETCH(bool, diskLetGo);
    QFETCH(int, graceMs);
    QFETCH(bool, hurried);
    QFETCH(bool, saved);
    HeldSaver slowDisk;
    TProtForm form(nullptr, slowDisk.Saver());
    for (const zeitquell::ProtocolEntry& entry : kSessionEntries)
        form.AppendEntry(entry);
    const QString path = dir_.filePath(QStringLiteral("lauf.txt"));
    const QByteArray old = "old protocol\r\n";
    // The old content makes the two outcomes distinguishable: after a cancelled save it must be
    // there unchanged.
    QVERIFY(WriteFile(path, old));
    form.StartSave(path);
    QTRY_VERIFY(slowDisk.Started());
    // Released beforehand, since the next call does not return until the save is finished or
    // cancelled, and nothing else here could let it go.
    if (diskLetGo)
        slowDisk.Release();
    // The function is a question the wait can ask while it lasts; here its answer is fixed by the
    // row.
    form.FinishSaveBeforeEnding(std::chrono::milliseconds(graceMs), [hurried]() { return hurried; });
    QCOMPARE(ReadAll(path), saved ? kSessionBytes : old);
    // Hidden and system entries are included so that a leftover of the cancelled save would show.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("lauf.txt") });
}

// The dialog has to name file types by their names alone. Looking into files would block the
// window on a pipe or a slow disk, so the test offers such files and watches whether the event
// loop keeps running.
void TestTProtForm::saveDialogNamesTypesWithoutReadingFiles()
{
    // Its content says PDF, its name nothing; a FIFO blocks whoever reads it.
    const QString notes = dir_.filePath(QStringLiteral("notes"));
    QVERIFY(WriteFile(notes, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    // Opening a FIFO for reading waits for a writer, and there is none; a dialog that looked into
    // it would hang.
    QCOMPARE(mkfifo(QFile::encodeName(dir_.filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
    const QMimeDatabase mimeTypes;
    const QString byName = mimeTypes.mimeTypeForFile(notes, QMimeDatabase::MatchExtension).comment();
    // A condition of the test: if name and content gave the same type, the comparison below could
    // not tell which of them was used.
    QVERIFY(mimeTypes.mimeTypeForFile(notes).comment() != byName);

    form_->SaveDialog()->setDirectory(dir_.path());
    // Counts a 10 ms timer as the pulse of the event loop; it stands still whenever something
    // blocks the main thread.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    ticker.start(10);
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // What its list and name completion ask about every file they meet.
        QCOMPARE(dialog->iconProvider()->type(QFileInfo(notes)), byName);
        // Typed into the name field, /proc lists files a read can block on.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(edit, QStringLiteral("/proc/"));
        const int typedAt = ticks;
        // 50 further ticks are half a second of an event loop running freely. The limit of 5 s
        // allows for a slow machine, while a blocked loop would stop the ticks altogether.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= typedAt + 50, 5000);
        dialog->reject();
    });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    QVERIFY(ticks > 0);
}

void TestTProtForm::saveDialogListsSizesAndDatesInGerman()
{
    // The program's locale is German whatever the system's (start-up sets it).
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString run = dir_.filePath(QStringLiteral("lauf.txt"));
    QVERIFY(WriteFile(run, QByteArray(38, 'x')));
    // Formatted with the German default just set, the way the dialog is expected to do it.
    const QString date = QLocale().toString(QFileInfo(run).lastModified(), QLocale::ShortFormat);

    form_->SaveDialog()->setDirectory(dir_.path());
    QStringList shown;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        QAbstractProxyModel* list = dialog->proxyModel();
        // Present only when a proxy has been installed on the dialog; the German texts are read
        // through it and not from the file model.
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
        // The file model gathers its entries in the background, so the row and its size turn up
        // some time after the dialog opens.
        QTRY_VERIFY(files->index(run).isValid() && files->size(files->index(run)) == 38);
        const QModelIndex row = list->mapFromSource(files->index(run));
        // Name, size, type and date, in this order. They are merely collected here and compared
        // when the dialog is closed and the locale restored.
        for (int column = 0; column < 4; ++column)
            shown << row.siblingAtColumn(column).data().toString();
        dialog->reject();
    });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    QLocale::setDefault(before);
    // value() gives an empty string for a missing entry, so a handler that stopped early leads to
    // a failed comparison and not to an access past the end.
    QCOMPARE(shown.value(0), QStringLiteral("lauf.txt"));
    QCOMPARE(shown.value(1), QStringLiteral("38 Bytes"));
    QCOMPARE(shown.value(2), QStringLiteral("Einfaches Textdokument"));
    QCOMPARE(shown.value(3), date);
    QVERIFY2(date.contains(u'.'), qPrintable(date));  // 16.12.26, not 12/16/26
}

void TestTProtForm::deleteClearsAndCloseHidesKeepingLines()
{
    form_->show();
    AppendSession();
    // Exit hides the window and does not destroy it: the lines are still in the model and further
    // ones can be appended.
    mouse::Click(Control<TOutButton>(*form_, "Exit"));
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->Model().rowCount(), kSession.size());

    form_->show();
    mouse::Click(Control<TOutButton>(*form_, "Delete"));
    QCOMPARE(form_->Model().rowCount(), 0);
    // The list is already empty, so this covers removing zero rows.
    mouse::Click(Control<TOutButton>(*form_, "Delete"));  // on an empty list: nothing happens
    QCOMPARE(form_->Model().rowCount(), 0);
    QVERIFY(form_->isVisible());
}

void TestTProtForm::movesToCornerOnEveryShowKeepingSize()
{
    const QPoint corner = form_->screen()->geometry().topLeft();
    // Placed elsewhere before the first show, so that being in the corner afterwards is the work
    // of showing it.
    form_->move(300, 200);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // The window system moves it, as a window manager does.
    QTRY_COMPARE(form_->pos(), corner);
    QCOMPARE(form_->frameGeometry().size(), QSize(215, 215));

    form_->move(250, 150);
    form_->resize(320, 280);
    // The move has to have arrived before hiding, or a late one could be mistaken for the effect
    // of the next show.
    QTRY_COMPARE(form_->pos(), QPoint(250, 150));
    form_->hide();
    form_->show();
    QTRY_COMPARE(form_->pos(), corner);
    // The position is reset on each show, but the size the user chose is kept.
    QCOMPARE(form_->size(), QSize(320, 280));
}

void TestTProtForm::releaseOverListOrButtonDropsHover()
{
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // Sets the flags directly and so raises all three at once, which a single pointer could not
    // do.
    const auto hoverAll = [this]() {
        for (TOutButton* button : { Control<TOutButton>(*form_, "Save"), Control<TOutButton>(*form_, "Delete"),
                 Control<TOutButton>(*form_, "Exit") })
            button->SetMouseInside(true);
    };
    const auto noneRaised = [this]() {
        return !Control<TOutButton>(*form_, "Save")->MouseInside()
            && !Control<TOutButton>(*form_, "Delete")->MouseInside()
            && !Control<TOutButton>(*form_, "Exit")->MouseInside();
    };

    hoverAll();
    // Mouse events over a list's rows go to its viewport and not to the list itself, so the window
    // has to catch the release there as well.
    QWidget* viewport = Control<QListView>(*form_, "Protocol")->viewport();
    mouse::Press(viewport, QPoint(10, 10));
    mouse::Release(viewport, QPoint(10, 10));
    QVERIFY(noneRaised());

    hoverAll();
    // The right button neither clicks nor deletes. (1, 1) is in the edge band outside the button's
    // hover area, so the release itself gives no reason to stay raised.
    mouse::Press(Control<TOutButton>(*form_, "Delete"), QPoint(1, 1), Qt::RightButton);
    mouse::Release(Control<TOutButton>(*form_, "Delete"), QPoint(1, 1), Qt::RightButton);
    QVERIFY(noneRaised());
}

void TestTProtForm::copiesTheSelectedLines()
{
    AppendSession();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto* list = Control<UniformListView>(*form_, "Protocol");
    // Works only with the window shown, when the rows have been given their places.
    const auto rowCentre = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    QAction* copy = list->findChild<QAction*>(QStringLiteral("Copy"));
    QVERIFY(copy && list->actions().contains(copy));
    // Nothing is selected yet, so there is nothing to copy.
    QVERIFY(!copy->isEnabled());
    // A click, then Shift and a click: the rows between them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(3));
    // Emptied before each copy, so that text from an earlier step cannot pass for the new one.
    QApplication::clipboard()->clear();
    QTest::keySequence(list, QKeySequence::Copy);
    // The text is made off the event loop, and is there a moment later.
    QTRY_COMPARE(
        QApplication::clipboard()->text(), QStringLiteral("00:00:03,27 (Zw.Z. 1)\n00:00:05,80 (Stop)\n--- Reset ---"));

    // Ctrl+A takes every line, the context menu's "Kopieren" copies them.
    QTest::keySequence(list, QKeySequence::SelectAll);
    QVERIFY(copy->isEnabled());
    QCOMPARE(copy->text(), QStringLiteral("Kopieren"));
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QApplication::clipboard()->clear();
    copy->trigger();
    QTRY_COMPARE(QApplication::clipboard()->text(), QString::fromLatin1(kSession.join('\n')));
    // As bytes, once, in both forms that programs ask for.
    const QMimeData* held = QApplication::clipboard()->mimeData();
    // Both names must give the same bytes; programs differ in which of them they ask for.
    QCOMPARE(held->data(QStringLiteral("text/plain")), kSession.join('\n'));
    QCOMPARE(held->data(QStringLiteral("text/plain;charset=utf-8")), kSession.join('\n'));

    // Nothing is left to copy after Löschen.
    mouse::Click(Control<TOutButton>(*form_, "Delete"));
    // Removing the rows removes the selection with them, and the action has to follow.
    QVERIFY(!copy->isEnabled());
}

void TestTProtForm::listMovesAndScrollsByRows()
{
    constexpr int kRows = 100'000;
    for (int n = 0; n < kRows; ++n)
        form_->AppendEntry(zeitquell::ProtocolEntry::Split(std::uint32_t(n), std::uint64_t(n + 1)));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto* list = Control<UniformListView>(*form_, "Protocol");
    // The keys below are meant for the list and depend on its current row.
    list->setFocus();
    const QRect shown = list->viewport()->rect();
    const auto rowAt = [list](QPoint point) { return list->indexAt(point).row(); };

    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentIndex().row(), kRows - 1);
    const QRect last = list->visualRect(list->currentIndex());
    QVERIFY2(shown.contains(last), "the last row is scrolled into view");
    QCOMPARE(rowAt(last.center()), kRows - 1);
    // The rows fill the view from its top.
    const int height = last.height();
    // Counts whole rows only: a view of 150 pixels with rows of 16 shows 9, and the 6 pixels left
    // over stay below them.
    const int rowsShown = shown.height() / height;
    QVERIFY(rowsShown > 2);
    // One pixel down is still the top row. With 9 rows shown it is 100'000 - 9 = 99'991, so 99'991
    // to 99'999 fill the view.
    QCOMPARE(rowAt(QPoint(2, 1)), kRows - rowsShown);
    // A point more than a row past the last one belongs to no row and must give an invalid index,
    // not the last row.
    QCOMPARE(list->indexAt(QPoint(2, (rowsShown + 1) * height + 1)), QModelIndex());

    QTest::keyClick(list, Qt::Key_PageUp);
    // A page is as many rows as fit whole: from 99'999 with 9 rows to 99'990.
    QCOMPARE(list->currentIndex().row(), kRows - 1 - rowsShown);
    QVERIFY(shown.contains(list->visualRect(list->currentIndex())));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), kRows - 2 - rowsShown);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(rowAt(QPoint(2, 1)), 0);
    // The first row starts exactly at the top edge, with no remainder of the earlier scrolling.
    QCOMPARE(list->visualRect(list->currentIndex()).top(), 0);
    // A row is as wide as the view, and shows its line.
    QVERIFY(list->visualRect(list->currentIndex()).width() >= shown.width());
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("00:00:00,00 (Zw.Z. 1)"));

    // What comes in below the view leaves it where it is.
    form_->AppendEntry(zeitquell::ProtocolEntry::Stop(1));
    QCOMPARE(rowAt(QPoint(2, 1)), 0);
    QCOMPARE(list->model()->rowCount(), kRows + 1);
    // Scrolled to before the event loop runs again, the newest rows are reached.
    for (int n = 0; n < 50; ++n)
        form_->AppendEntry(zeitquell::ProtocolEntry::Stop(2));
    // The list has not yet handled the new rows in its event loop, so scrolling has to bring its
    // range up to date first, or it would stop at the old end.
    list->scrollToBottom();
    // One Stop and then 50 more make 100'051 rows, so the last has index 100'050. It is looked for
    // in the lowest row that is shown whole.
    QCOMPARE(rowAt(QPoint(2, (rowsShown - 1) * height + 1)), kRows + 50);
    QTest::keyClick(list, Qt::Key_End);
    QVERIFY(shown.contains(list->visualRect(list->currentIndex())));
}

void TestTProtForm::aWideLineScrollsFullyIntoView()
{
    // The first line is a short one; the widest split is far wider than the list.
    form_->AppendEntry(zeitquell::ProtocolEntry::Start());
    // The largest values the two numbers can hold give the longest text a split can have.
    form_->AppendEntry(zeitquell::ProtocolEntry::Split(0xFFFFFFFFu, UINT64_MAX));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    auto* list = Control<UniformListView>(*form_, "Protocol");
    const QModelIndex wide = list->model()->index(1, 0);
    const int lineWidth = list->fontMetrics().horizontalAdvance(wide.data().toString());
    // With a font or window that fits the line there would be nothing to scroll, so this is
    // checked before relying on it.
    QVERIFY2(lineWidth > list->viewport()->width(), "the line is wider than the list");

    // Once drawn, every row is as wide as that line, and scrolled to the
    // end of its range the list shows the line's end.
    QTRY_VERIFY(list->visualRect(wide).width() > lineWidth);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).width(), list->visualRect(wide).width());
    QScrollBar* across = list->horizontalScrollBar();
    // The scroll range follows the new width a little later; setting the value before that would
    // leave it at 0.
    QTRY_VERIFY(across->maximum() > 0);
    across->setValue(across->maximum());
    // For a view of 200 and a line of 300 pixels, a left edge at -104 puts the line's end at 196,
    // inside the view.
    QVERIFY(list->visualRect(wide).left() + lineWidth <= list->viewport()->width());
    // A negative left edge shows that the list has really been scrolled.
    QVERIFY(list->visualRect(wide).left() < 0);
}

void TestTProtForm::savesAsTheNamedOrChosenType_data()
{
    // Types by the endings of their files.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("savedAs");

    // A known ending in the typed name wins over the type chosen in the list, in this row and the
    // next.
    QTest::addRow("a .csv name with text chosen") << "lauf.csv" << QByteArray("txt") << "lauf.csv" << QByteArray("csv");
    QTest::addRow("a .txt name with the table chosen")
        << "lauf.txt" << QByteArray("csv") << "lauf.txt" << QByteArray("txt");
    // An unknown ending is kept as typed, with no second one added, and the chosen type decides
    // the content.
    QTest::addRow("another ending with the table chosen")
        << "lauf.dat" << QByteArray("csv") << "lauf.dat" << QByteArray("csv");
    // Endings are compared without regard to case, while the file keeps the spelling that was
    // typed.
    QTest::addRow("a .CSV name") << "LAUF.CSV" << QByteArray("txt") << "LAUF.CSV" << QByteArray("csv");
    // Every type the dialog offers, chosen, gives a bare name its ending.
    for (const zeitquell::ProtocolFileType& type : zeitquell::ProtocolFileTypes()) {
        // Copied into a QByteArray with its explicit length, which ends in a zero byte as "%s"
        // requires.
        const QByteArray suffix(type.suffix.data(), qsizetype(type.suffix.size()));
        QTest::addRow("a bare name with %s chosen", suffix.constData())
            << "lauf" << suffix << QStringLiteral("lauf.") + QString::fromLatin1(suffix) << suffix;
    }
}

void TestTProtForm::savesAsTheNamedOrChosenType()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, savedAs);
    const auto types = zeitquell::ProtocolFileTypes();
    const zeitquell::ProtocolFileType* chosenType = zeitquell::FileTypeBySuffix(chosen.toStdString());
    const zeitquell::ProtocolFileType* savedType = zeitquell::FileTypeBySuffix(savedAs.toStdString());
    // An unknown suffix gives a null pointer, and both pointers are used below.
    QVERIFY(chosenType && savedType);
    AppendSession();
    // The pointer lies in the table of types, so its distance from the start is the type's index.
    // The dialog's list has the same order, which makes it the index to choose there as well.
    WhenModal([this, typed, chosenIndex = int(chosenType - types.data())](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // Picked as a user picks it, in the dialog's list of types.
        auto* typeList = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(typeList);
        typeList->setCurrentIndex(chosenIndex);
        // Setting the index from code does not emit activated(), the signal of a choice made by
        // the user, and the dialog acts on that one.
        Q_EMIT typeList->activated(typeList->currentIndex());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(dir_.filePath(typed));
        QTimer::singleShot(0, edit, [edit]() { QTest::keyClick(edit, Qt::Key_Return); });
    });
    mouse::Click(Control<TOutButton>(*form_, "Save"));
    QVERIFY(SaveEnds(*form_));
    // Exactly one file, so neither a second ending nor a second file has come about.
    QCOMPARE(dir_.entryList(QDir::Files), QStringList { written });
    // Byte for byte the file of the type it was saved as.
    QTemporaryDir expected;
    const QString expectedPath = expected.filePath(QStringLiteral("expected"));
    const std::string expectedName = QFile::encodeName(expectedPath).toStdString();
    // Writes the reference straight through the core, without window or dialog. The type is passed
    // explicitly, so the name "expected" needs no ending.
    QVERIFY(zeitquell::SaveProtocol(form_->Model().Entries(), *savedType, expectedName).saved);
    QCOMPARE(ReadAll(dir_.filePath(written)), ReadAll(expectedPath));
    // Both files come from the same writer and would share its mistakes, so the default type is
    // also held against fixed bytes. Types are compared by address, as entries of one table.
    if (savedType == &zeitquell::DefaultFileType())
        QCOMPARE(ReadAll(dir_.filePath(written)), kSessionBytes);
}

// Supplies main() with the QApplication the window needs; the include after it brings in the
// meta-object code for the class defined above.
QTEST_MAIN(TestTProtForm)
#include "tst_TProtForm.moc"
