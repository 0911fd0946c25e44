#pragma once

class QWidget;

// The modal window shown now that blocks window, the one on top where
// several do (a dialog's question above the dialog): one modal to the whole
// program, or one modal to window or to a dialog of its. None: nullptr.
// Every window and button of the program asks this one question.
QWidget* BlockingModal(const QWidget& window);
