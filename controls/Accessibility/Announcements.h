#pragma once

class QAbstractItemView;
class QString;
class QWidget;

// Tells a screen reader what window is and how it is used: its description,
// which Orca 43 reads with the window's name when the window gets the focus.
// Orca 48 reads no description then, so where the toolkit has announcements
// (Qt 6.8, which Orca 48 hears) the description is also announced, once,
// when the window is first activated.
void DescribeWindow(QWidget& window, const QString& description);

// Says words to a screen reader, whatever has the focus, with nothing to
// see: 30 ms later, so that the stop of speech the reader makes for the
// press that led to them cannot come after them. From Qt 6.8 on they go as
// the toolkit's announcement of window's, which Orca 48 speaks as they
// are. Before, there is no announcement: the words become the name of a
// notification of window's that then shows, which Orca 43 speaks as
// "Benachrichtigung" and its name (it speaks name changes only of the
// focused object, and the program's buttons take no focus). The name's
// change is told before the showing, for a reader that keeps names.
// Words asked for within those 30 ms replace those before them, on the
// one timer of window's; nothing is timed while no reader listens.
void AnnounceToScreenReader(QWidget& window, const QString& words);

// All the rows of list, which had the focus, are gone (the protocol
// cleared). A reader that stood on one of them is told that the list
// itself has the focus now, or it stays on a dead object and says nothing
// more in that window; and, as it says nothing of no rows, the list is
// described as emptyDescription until rows come in again.
void TellReaderListEmptied(QAbstractItemView& list, const QString& emptyDescription);
