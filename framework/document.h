// Documents and the document master. A document is a window that takes part in the
// application's document management: registered with the master, activated, owning other
// documents, answering the frame's menu commands, closing with a save question. The
// master keeps the documents, the activation order and the recent-file and
// recent-directory lists.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/toolbar.h"
#include "framework/window.h"

class EDocument;

struct RecentEntry {
    std::string path;
    std::int64_t kind = 0;
};

inline constexpr int kRecentLimit = 12;

class EDocumentMaster {
public:
    virtual ~EDocumentMaster() = default;
    // Called after every Broadcast.
    virtual void AfterBroadcast() {}
    // A recent file chosen from its menu; true when it was opened.
    virtual bool OpenRecentFile(const std::string&, std::int64_t) { return false; }
    // 1 when the first document was added, 0 when the last active one went.
    virtual void DocumentsExist(int) {}
    // The recent lists changed (their menus are rebuilt).
    virtual void RecentFilesChanged() {}
    virtual void RecentDirectoriesChanged() {}

    void AddDocument(EDocument* document);
    void RemoveDocument(EDocument* document);
    void Activate(EDocument* document);
    EDocument* FindByWindow(const plat::DocumentWindow* window) const;
    // Closes a document and the documents it owns first; false when one refused. With
    // null, every document without an owner.
    bool CloseDocuments(EDocument* document, bool skipKeepOpen);
    // Close All: every document neither owned nor marked keep-open.
    bool CloseAll();
    void Broadcast(int message, std::int64_t argument);

    EDocument* Active() const;
    std::vector<EDocument*> Documents() const;
    std::vector<EDocument*> ActivationOrder() const;

    void AddRecentFile(const std::string& path, std::int64_t kind);
    void SetRecentFile(const std::string& path, std::int64_t kind, int index);
    // index -1 puts the directory at the top; 0 or more stores it there (start-up).
    void AddRecentDirectory(const std::string& directory, int index);
    // The directory of an entry becomes the current one and moves to the top; "" beyond
    // the list.
    std::string UseRecentDirectory(int index);
    const std::vector<RecentEntry>& RecentFiles() const { return recentFiles_; }
    const std::vector<RecentEntry>& RecentDirectories() const { return recentDirectories_; }
    // The folder the file dialogs open in (the PATH preference).
    std::string CurrentDirectory() const;
    void SetCurrentDirectory(const std::string& directory);

    int listChanged = 0;

private:
    mutable std::recursive_mutex mutex_;
    std::vector<EDocument*> documents_;
    std::vector<EDocument*> activation_;
    EDocument* active_ = nullptr;
    std::vector<RecentEntry> recentFiles_;
    std::vector<RecentEntry> recentDirectories_;
    std::string currentDirectory_;
};

// The master of the running application.
EDocumentMaster* TheDocumentMaster();

class EDocument : public virtual EWindow {
public:
    // Registers the document (on the GUI thread, in the call that made its window).
    EDocument();
    ~EDocument() override;

    virtual int DoDocumentCommand(int) { return 0; }
    virtual void DeleteSelf() { delete this; }
    virtual void SetFocusState(int) {}
    virtual void OnMessage(int message, std::int64_t argument);
    virtual int ContextMenu(std::int64_t) { return 0; }
    virtual int DoViewCommand(int) { return 0; }
    virtual int InitNew() { return 0; }
    virtual int OpenWithDialog() { return 0; }
    virtual int OpenFile(const char*) { return 0; }
    virtual int Close();
    virtual int Save() { return 1; }
    virtual int SaveAs() { return 1; }
    virtual void Print() {}
    virtual int Merge() { return 0; }
    virtual int Export() { return 0; }
    virtual int Undo() { return 0; }
    virtual int Redo() { return 0; }
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void CopySpecial() {}
    virtual void Delete() {}
    virtual void Paste() {}
    virtual void SelectAll() {}
    virtual void Find() {}
    virtual void FindNext() {}
    virtual void Replace() {}
    virtual void EditCommand() {}
    virtual void UnusedCommand() {}
    virtual int CanPasteQuery() { return 0; }
    virtual int CanCut() { return 0; }
    virtual int CanCopy() { return 0; }
    virtual int CanCopySpecial() { return 0; }
    virtual int CanDelete() { return 0; }
    virtual int CanUndo() { return 0; }
    virtual int CanRedo() { return 0; }
    virtual int GetUndoText(std::string&) { return 0; }
    virtual int GetRedoText(std::string&) { return 0; }
    virtual int ChangeLayout() { return 0; }
    virtual void ValueCommand(int) {}
    virtual void OnCommand(std::uint64_t, std::int64_t) {}
    virtual void OnActivate() {}
    virtual void OnDeactivate(EDocument*) {}
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void MarkChanged() { changed = 1; }
    // Dropping dragged items (points are packed points of the window): whether items of a
    // kind from a source (its data) may come here, and at a point; a drop starts, each
    // item arrives, the drop ends with the last item.
    virtual int CanAcceptDrop(int /*kind*/, const void* /*data*/) { return 0; }
    virtual int CanDropAt(int /*kind*/, const void* /*data*/, std::int64_t /*point*/) { return 1; }
    virtual int BeginDrop(int /*kind*/) { return 1; }
    virtual int DropItem(int /*kind*/, std::int64_t /*point*/, std::uint64_t /*item*/) { return 1; }
    virtual int EndDrop(int /*kind*/, std::uint64_t /*item*/) { return 1; }
    // Where an item would land (point), or no feedback (null); previous is the point shown
    // before, null when none was.
    virtual void ShowDropFeedback(const std::int64_t* /*point*/, const std::int64_t* /*previous*/) {}
    // The pointer is over the document and it refuses the drop.
    virtual void NoDropFeedback(std::int64_t /*point*/) {}
    virtual void UpdateEditMenu() {}
    virtual void UpdateApplicationMenus();
    virtual int CanPaste() { return 0; }
    virtual int IsModified() { return modified; }
    virtual void SetModified(int flag) { modified = flag; }
    virtual int IsReadOnly() { return readOnly; }
    virtual void SetReadOnly(int flag) { readOnly = flag; }
    virtual const char* UntitledNameFormat() { return nullptr; }
    virtual int RenameOnSaveAs() { return 1; }
    // Deletes the document without a question; documents with data ask QuerySave.
    virtual int Destroy();
    // With ask: "...Save Changes Before Close?" Yes saves (a failed save keeps the
    // document), No goes on, Cancel keeps it. Then the document is deleted. 1 when it went.
    virtual int QuerySave(int ask);
    // The document's own toolbar buttons (null for none); the table lives as long as the
    // document or longer.
    virtual ToolbarTable* GetToolbarButtons() { return nullptr; }
    virtual void OnToolbarButtons() {}
    virtual int IsBusy();
    virtual int UpdateCursor();
    virtual int ShowArrowCursor();
    virtual int ShowWaitCursor();

    void BringToFront();
    void HandleActivation();
    void HandleDeactivation(EDocument* other);
    // The layout pass (also on every size change of the window).
    void OnSize();
    void PaintStep();
    // Brings the Undo, Redo and Keep Open items up to date for the active document.
    void UpdateMenus();
    // The window procedure: the framework's messages to the document's operations.
    std::int64_t WindowMessage(int message, std::uint64_t wParam, std::int64_t lParam);
    // Runs a frame command on the document; false when it is not a document command.
    bool RunCommand(int command);

    EDocument* owner = nullptr;
    int changed = 0;
    int readOnly = 0;
    std::string statusText;
    int menusDirty = 1;
    int toolbarDirty = 1;
    int modified = 0;
    int untitled = 0;
    int keepOpen = 0;
    bool toolbarSet = false;
    ToolbarTable* toolbarTable = nullptr;

private:
    bool captured_ = false;
    std::int64_t lastMouse_ = 0;
};
