#pragma once

#include <QString>

#include <memory>

#include "graph/GraphView.h"

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// The print commands of the window layer. The printer (its choice, paper and options)
// belongs to the caller and lives as long as the program, so that what the user chose in
// one dialog holds for the next print.

// The print command: Qt's print dialog on `printer`, then one job of the report (two
// sheets when it has more than 17 final-test points), named `docName`; each sheet's
// footer names `fileName`, the measurement file without its folder. Printing to a PDF
// file through the dialog needs no printer. False when the dialog was cancelled or the
// job could not be started; the latter is told to the user.
bool PrintReport(QWidget* parent, QPrinter& printer, const PlotView& view, const QString& docName,
                 const QString& fileName = QString());

// The print preview: the report's sheets on `printer` as they will print, with the
// preview's own print button, which prints them. Made and returned, not run, so that
// the caller (or a test) can look at it before it is shown.
std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(QWidget* parent, QPrinter& printer,
                                                      const PlotView& view, const QString& docName,
                                                      const QString& fileName);
// The print preview command: the preview dialog, modal.
void PrintPreview(QWidget* parent, QPrinter& printer, const PlotView& view, const QString& docName,
                  const QString& fileName);

// The print setup command: the page set-up dialog of `printer`. False when cancelled.
bool PrintSetup(QWidget* parent, QPrinter& printer);
