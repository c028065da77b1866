#pragma once

// Completion in the journal grid's label cell: every editor that opens on
// a label cell gets the list of TLabelCompletion, which offers the
// journal's labels and the suppliers' file beside the settings file. A
// suppliers' file that offers nothing for a reason the operator can mend
// is said in a box, from the event loop: never inside an editor's opening.

#include <QObject>
#include <QString>

#include <functional>

class IFormDialogs;
class JournalDocument;
class QWidget;
class TJournalGrid;
class TLabelCompletion;

class TGridLabelCompletion : public QObject {
public:
    // Takes the grid's OnEditorCreated. Window is the boxes' parent and
    // this unit's; IniFileName gives the settings file.
    TGridLabelCompletion(TJournalGrid &Grid, const JournalDocument &Journal, IFormDialogs &Dialogs,
                         std::function<QString()> IniFileName, QWidget *Window);

    // Reads the suppliers' file if it has changed since it was last read.
    void ReadSuppliers();

private:
    TLabelCompletion *FCompletion; // a child
};
