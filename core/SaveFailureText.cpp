/*
 * Turns the outcome of a failed save into German sentences for the user. DescribeSaveFailure gets
 * the cause from Reason, which picks a sentence by the kind of failure and hands system errors on
 * to SystemReason, where the errno value and sometimes the stage of the write decide the words.
 * When the copy of the old content failed, CopyReason explains that first. What became of the old
 * content is added last. No state is kept, but NotAFolder looks at the disk again, so it describes
 * the path as it is then, not as it was when the save failed.
 */
#include "SaveFailureText.h"

#include "safefile/SafeFileWrite.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zeitquell {
namespace {

std::string Quoted(const std::string& path)
{
    return "„" + path + "“";
}

// The nearest folder of the path that exists, when it is a file instead.
std::string NotAFolder(const std::string& path)
{
    // Climbs from the file's folder towards the root. For /a/b/c/x where /a/b is a file, stat
    // fails on /a/b/c and the climb goes on; /a/b then exists without being a folder and is the
    // one named.
    for (std::string part = FolderOf(path); part != "/" && part != "."; part = FolderOf(part)) {
        struct stat status = {};
        // stat follows links: a link to a folder passes as a folder, and a link whose target is
        // missing is skipped like a missing name.
        if (stat(part.c_str(), &status) != 0)
            continue;
        if (!S_ISDIR(status.st_mode))
            return Quoted(part) + " ist eine Datei, kein Ordner.";
        // The nearest part that exists is a folder after all, so no part can be blamed and the
        // general sentence has to do.
        break;
    }
    return "Ein Teil des Pfades " + Quoted(path) + " ist kein Ordner.";
}

// The stage matters only for EACCES and EPERM, where the same error can be about the folder or
// about the file itself.
std::string SystemReason(int error, const std::string& path, WriteStage stage)
{
    switch (error) {
    case ENOENT:
        // The file dialog shows a name that is no UTF-8 with stand-ins, so
        // the folder it names cannot be found again.
        if (path.find("\xEF\xBF\xBD") != std::string::npos)
            return "Der Name eines Ordners im Pfad ist kein gültiges UTF-8; dort kann nicht gespeichert werden.";
        return "Der Ordner " + Quoted(FolderOf(path)) + " existiert nicht.";
    case ENOTDIR:
        return NotAFolder(path);
    case EISDIR:
        return "Das Ziel ist ein Ordner, keine Datei.";
    case ELOOP:
        return "Die Verknüpfungen in " + Quoted(path) + " führen im Kreis.";
    // The tests narrow down which limit was hit: first the file's own name, then the whole path,
    // and what remains is a name further up. NAME_MAX leaves out the terminating zero but PATH_MAX
    // counts it, hence > for the one and >= for the other.
    case ENAMETOOLONG:
        if (NameOf(path).size() > NAME_MAX)
            return "Der Dateiname ist länger als " + std::to_string(NAME_MAX) + " Bytes.";
        if (path.size() >= PATH_MAX)
            return "Der Pfad ist länger, als das System erlaubt (" + std::to_string(PATH_MAX) + " Bytes).";
        return "Ein Name im Pfad ist länger als " + std::to_string(NAME_MAX) + " Bytes.";
    // Find failed on the way into the folder, Create on making a new name in it; in the other
    // stages the refusal is about the file.
    case EACCES:
        if (stage == WriteStage::Find)
            return "Der Ordner " + Quoted(FolderOf(path)) + " darf nicht geöffnet werden.";
        if (stage == WriteStage::Create)
            return "Im Ordner " + Quoted(FolderOf(path)) + " darf nicht geschrieben werden.";
        return "Die Datei " + Quoted(path) + " darf nicht überschrieben werden.";
    case EPERM:
        if (stage == WriteStage::Create)
            return "Im Ordner " + Quoted(FolderOf(path)) + " darf keine Datei angelegt werden.";
        return "Das System erlaubt nicht, " + Quoted(path) + " zu ändern.";
    case EROFS:
        return Quoted(path) + " liegt auf einem Datenträger, der nur zum Lesen eingehängt ist.";
    case ENOSPC:
        return "Auf dem Datenträger ist nicht genug Platz frei.";
    case EDQUOT:
        return "Das Speicherkontingent auf dem Datenträger ist erschöpft.";
    case EFBIG:
        return "Die Datei wäre größer, als die Dateigrößenbeschränkung des Programms (ulimit -f) erlaubt.";
    case EIO:
        return "Der Datenträger meldet einen Ein-/Ausgabefehler.";
    case ETXTBSY:
        return "Die Datei " + Quoted(path) + " wird gerade als Programm ausgeführt.";
    case ECANCELED:
        return "Das Programm wurde beendet, bevor das Speichern fertig war.";
    default: {
        // strerrorname_np is a glibc extension that gives the symbolic name, such as "ENODEV", and
        // null for a number it does not know; the bare number is shown then.
        const char* name = strerrorname_np(error);
        return "Unerwarteter Fehler des Systems (" + (name ? std::string(name) : std::to_string(error)) + ").";
    }
    }
}

// Where a copy of the old content found no room: the folders, each on a
// disk of its own or not, so that the user knows which one to clear.
std::string NoRoomReason(const std::vector<std::string>& folders, int error)
{
    // CopyReason calls this only with at least one folder. Three folders a, b and c are listed as
    // „a“, „b“ und „c“, two as „a“ und „b“.
    std::string named;
    for (std::size_t at = 0; at < folders.size(); ++at)
        named += (at == 0 ? "" : at + 1 == folders.size() ? " und " : ", ") + Quoted(folders[at]);
    const std::string where = (folders.size() == 1 ? "Im Ordner " : "In den Ordnern ") + named;
    // Any error but EDQUOT is told as a lack of space, since the list of folders already says that
    // room was missing.
    if (error == EDQUOT)
        return where + " ist das Speicherkontingent erschöpft.";
    return where + " ist nicht genug Platz frei.";
}

// Why the copy of the old content failed: the folders without room, or the
// refusal of the folder it was to be made in, a new file there.
std::string CopyReason(const WriteOutcome& outcome)
{
    if (!outcome.fullFolders.empty())
        return NoRoomReason(outcome.fullFolders, outcome.error);
    // The file's name is appended so that SystemReason, which names the folder of the path it
    // gets, names the copy's folder and not that of the file being saved.
    if (!outcome.copyFolder.empty())
        return SystemReason(outcome.error, outcome.copyFolder + "/" + NameOf(outcome.path), WriteStage::Create);
    return SystemReason(outcome.error, outcome.path, outcome.stage);
}

// type must hold the file type bits alone: with permission bits left in, neither comparison would
// match. Whatever is neither pipe nor socket is called a device.
std::string SpecialFileReason(mode_t type, const std::string& given)
{
    const char* what = type == S_IFIFO ? "eine benannte Pipe" : type == S_IFSOCK ? "ein Socket" : "ein Gerät";
    return Quoted(given) + " ist " + what + ", keine gewöhnliche Datei; es wird nicht ersetzt.";
}

// Special files and kernel files are named as the user chose them, a refused link by outcome.link,
// and the other cases that name something use outcome.path.
std::string Reason(const WriteOutcome& outcome, const std::string& given)
{
    const std::string& path = outcome.path;
    switch (outcome.failure) {
    case WriteFailure::None:
        return {};
    // A cancelled save is told as just that, even during the copy; otherwise the user would read
    // that no copy can be made.
    case WriteFailure::System:
        if (outcome.stage == WriteStage::Copy && outcome.error != ECANCELED)
            return "Vom alten Inhalt der Datei " + Quoted(path)
                + " kann keine Kopie angelegt werden, ohne die sie nicht überschrieben wird: " + CopyReason(outcome);
        return SystemReason(outcome.error, path, outcome.stage);
    case WriteFailure::Folder:
        return "Das Ziel ist ein Ordner, keine Datei.";
    case WriteFailure::SpecialFile:
        return SpecialFileReason(outcome.fileType, given);
    case WriteFailure::KernelFile:
        return Quoted(given) + " ist eine Datei des Systemkerns, keine gewöhnliche Datei; sie wird nicht beschrieben.";
    case WriteFailure::KernelFolder:
        return "Der Ordner " + Quoted(FolderOf(path))
            + " gehört zum Systemkern; dort lassen sich keine Dateien anlegen.";
    case WriteFailure::Immutable:
        return "Die Datei " + Quoted(path) + " ist gegen jede Änderung gesperrt; sie wird nicht ersetzt.";
    case WriteFailure::AppendOnly:
        return "Die Datei " + Quoted(path) + " darf nur verlängert werden; sie wird nicht ersetzt.";
    case WriteFailure::ForeignLink:
        return Quoted(outcome.link)
            + " ist eine Verknüpfung eines anderen Benutzers in einem gemeinsamen Ordner; ihr wird nicht gefolgt.";
    case WriteFailure::ForeignFile:
        return "Die Datei " + Quoted(path)
            + " gehört einem anderen Benutzer und liegt in einem gemeinsamen Ordner; sie wird nicht überschrieben.";
    case WriteFailure::Changed:
        return Quoted(path) + " wurde beim Speichern durch etwas anderes ersetzt; es wird nicht beschrieben.";
    case WriteFailure::Appeared:
        return "Unter dem Namen " + Quoted(path)
            + " ist beim Speichern etwas anderes entstanden; es bleibt, wie es ist.";
    case WriteFailure::Busy:
        return Quoted(path) + " wird gerade von einem anderen Programm gespeichert.";
    case WriteFailure::InUse:
        return "Die Datei " + Quoted(path)
            + " wird gerade von einem anderen Programm benutzt; sie wird nicht überschrieben.";
    case WriteFailure::NameRefused:
        return "Der Name " + Quoted(NameOf(path)) + " enthält Zeichen, die dieses Dateisystem nicht annimmt.";
    case WriteFailure::Unreadable:
        return "Die Datei " + Quoted(path)
            + " darf nicht gelesen werden; ohne eine Kopie ihres alten Inhalts wird sie nicht überschrieben.";
    }
    // Reached only by a value without a case above. As there is no default label, a compiler's
    // switch warning can point out an enumerator that lacks its sentence.
    return {};
}

}  // namespace

std::string DescribeSaveFailure(const WriteOutcome& outcome, const std::string& given)
{
    // At most one sentence about the old content follows the cause: restored goes before a kept
    // copy, and a kept copy before a loss. With none of the three, the cause stands alone.
    std::string reason = Reason(outcome, given);
    if (outcome.restored)
        reason += " Der alte Inhalt der Datei ist wiederhergestellt.";
    else if (!outcome.keptCopy.empty())
        reason
            += " Der alte Inhalt ließ sich nicht zurückschreiben; er liegt jetzt in " + Quoted(outcome.keptCopy) + ".";
    else if (outcome.oldContentLost)
        reason += " Der alte Inhalt ließ sich weder zurückschreiben noch aufbewahren.";
    return reason;
}

}  // namespace zeitquell
