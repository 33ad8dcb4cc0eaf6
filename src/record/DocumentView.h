#pragma once

// What the document tells the view that shows it, so that the document needs to know
// nothing of the view above it.
class DocumentView {
  public:
    // Another file was opened: the marker is placed afresh, the lists and the graph
    // are shown again.
    virtual void OnDocumentOpened() = 0;
    // The same file was read again after it changed: the markers stay where they were.
    virtual void OnDocumentReloaded() = 0;

  protected:
    DocumentView() = default;
    DocumentView(const DocumentView&) = default;
    DocumentView& operator=(const DocumentView&) = default;
    ~DocumentView() = default;
};
