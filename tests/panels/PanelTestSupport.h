#pragma once

// The fixture of the panel tests: the program's document and view, shown offscreen
// at 1000 x 700, over zeroed records that are put back afterwards.

#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>

#include "app/CRavurApp.h"
#include "graph/CRavurView.h"
#include "record/CRavurDoc.h"
#include "record/Globals.h"
#include "support/TestSupport.h"

// Collects the regions that a widget is painted in.
class PaintRecorder final : public QObject {
  public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fonts as the program has them, "宋体" included.
        InstallApplicationFonts();
        savedParams_ = gParams;
        savedStore_ = std::make_unique<DataStore>(gStore);
        gParams = MeasurementParams{};
        gStore = DataStore{};
        view_ = std::make_unique<CRavurView>(&doc_);
        view_->resize(1000, 700);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        Settle();
    }

    void TearDown() override {
        view_.reset();
        gParams = savedParams_;
        gStore = *savedStore_;
    }

    // Lets the pending paints happen.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Writes a receiver text file into the temporary folder.
    QString WriteReceiverFile(std::string_view name, std::string text) const {
        WriteFileBytes(dir_.File(name), text);
        return QString::fromStdString(dir_.File(name));
    }

    TempDir dir_;
    MessageRecorder messages_;
    CRavurDoc doc_;
    std::unique_ptr<CRavurView> view_;

  private:
    MeasurementParams savedParams_{};
    std::unique_ptr<DataStore> savedStore_;
};
