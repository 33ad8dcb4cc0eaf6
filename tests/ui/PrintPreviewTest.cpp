// What is printed and saved from the running program names the file shown.
#include <gtest/gtest.h>

#include <string>

#include "graph/CRavurView.h"
#include "record/CRavurDoc.h"
#include "report/BitmapExport.h"
#include "ShellTestSupport.h"

namespace {

class PrintPreviewTest : public ShellTest {};

// The bitmap saved from the window carries the name of the file shown.
TEST_F(PrintPreviewTest, TheSavedBitmapNamesTheFileShown) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    ASSERT_TRUE(started_);
    const QString bmp = QString::fromStdString(dir_.File("picture.bmp"));
    app.GetDocument()->SetDialogs(
        {[] { return QString(); }, [&bmp](const QString&) { return bmp; }});
    app.GetDocument()->OnFileSaveAs();
    // A receiver text file's report shows the file's own time, so it is drawn alike.
    const PlotView view = app.GetView()->GetPlotView();
    EXPECT_EQ(ReadFileBytes(bmp.toStdString()),
              EncodeBitmap(RenderBitmapPicture(view, 2, ReportTime{}, "a.bsa")));
    EXPECT_NE(ReadFileBytes(bmp.toStdString()),
              EncodeBitmap(RenderBitmapPicture(view, 2, ReportTime{})));
}

} // namespace
