#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Dc.h"

// A device context that draws nothing and keeps every call, with the pen, font and
// colours in force, so that a test can compare what a drawing did against exact lists
// of vertices and labels instead of pixels.
//
//     RecordingDc dc;
//     DrawFrameBorder(dc, rect, f0, f1);
//     EXPECT_EQ(dc.Polylines(Rgb(1, 1, 1)), (std::vector<std::vector<Point>>{{...}}));
//     EXPECT_EQ(dc.Texts(), (std::vector<std::string>{"0.150 MHz", "30.000 MHz"}));
//     EXPECT_TRUE(dc.IsClean()) << dc.Log();  // stock objects back, own ones deleted

// FontSpec has no comparison of its own; the records need one.
inline bool operator==(const FontSpec& a, const FontSpec& b) {
    return a.face == b.face && a.height == b.height && a.weight == b.weight && a.family == b.family;
}

struct RecordedPen {
    PenStyle style = PS_SOLID;
    int width = 1;
    Color color = 0;
    friend bool operator==(const RecordedPen&, const RecordedPen&) = default;
};

struct MoveRecord {
    Point to;
    friend bool operator==(const MoveRecord&, const MoveRecord&) = default;
};

// One LineTo: from the current position to the point, with the pen in force.
struct LineRecord {
    Point from;
    Point to;
    RecordedPen pen;
    friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

struct TextRecord {
    Point at;
    std::string text;
    Color color = 0;
    FontSpec font;
    GdiHandle fontHandle = 0;
    int bkMode = OPAQUE;
    Color bkColor = 0;
    friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

// FillSolidRect (solid) or FillRect (brush).
struct FillRecord {
    enum Kind { Solid, Brush };
    Kind kind = Solid;
    Rect rect;
    Color color = 0;
    friend bool operator==(const FillRecord&, const FillRecord&) = default;
};

struct RectangleRecord {
    Rect rect;
    RecordedPen pen;
    friend bool operator==(const RectangleRecord&, const RectangleRecord&) = default;
};

// CreatePen/CreateFont (handle: the new object), SelectObject (handle: the object asked
// for, result: what it returned), DeleteObject.
struct ObjectRecord {
    enum Op { CreatePen, CreateFont, Select, Delete };
    Op op = Select;
    GdiHandle handle = 0;
    GdiHandle result = 0;
    friend bool operator==(const ObjectRecord&, const ObjectRecord&) = default;
};

// SetTextColor, SetBkColor, SetBkMode with the value asked for.
struct StateRecord {
    enum What { TextColor, BkColor, BkMode };
    What what = TextColor;
    std::uint32_t value = 0;
    friend bool operator==(const StateRecord&, const StateRecord&) = default;
};

struct NewPageRecord {
    friend bool operator==(const NewPageRecord&, const NewPageRecord&) = default;
};

using DcCall = std::variant<MoveRecord, LineRecord, TextRecord, FillRecord, RectangleRecord,
                            ObjectRecord, StateRecord, NewPageRecord>;

class RecordingDc final : public Dc {
  public:
    static constexpr GdiHandle kStockPen = 1;
    static constexpr GdiHandle kStockFont = 2;
    // The stock pen: solid, one pixel, black. The stock font: no face, default size.
    static RecordedPen StockPen() { return RecordedPen{PS_SOLID, 1, Rgb(0, 0, 0)}; }
    static FontSpec StockFont() { return FontSpec{}; }

    RecordingDc();

    GdiHandle CreatePen(PenStyle style, int width, Color color) override;
    GdiHandle CreateFont(const FontSpec& wanted) override;
    GdiHandle SelectObject(GdiHandle object) override;
    void DeleteObject(GdiHandle object) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    Point GetCurrentPosition() const override { return position_; }

    Color SetTextColor(Color color) override;
    Color SetBkColor(Color color) override;
    int SetBkMode(int mode) override;
    void TextOut(int x, int y, std::string_view text) override;

    void FillSolidRect(const Rect& rect, Color color) override;
    void FillRect(const Rect& rect, Color brushColor) override;
    void Rectangle(const Rect& rect) override;

    void NewPage() override;

    // Every call in order, and each kind of call on its own.
    std::vector<DcCall> calls;
    std::vector<MoveRecord> moves;
    std::vector<LineRecord> lines;
    std::vector<TextRecord> texts;
    std::vector<FillRecord> fills;
    std::vector<RectangleRecord> rectangles;
    std::vector<ObjectRecord> objects;
    int pages = 0; // NewPage calls
    // Misuse of the objects: selecting or deleting what does not exist, deleting what is
    // selected or a stock object. A sound drawing leaves this empty.
    std::vector<std::string> problems;

    // Forgets the records, keeping the state (objects, selection, colours, position).
    void ClearRecords();

    std::vector<LineRecord> LinesWithColor(Color color) const;
    std::vector<LineRecord> LinesWithPen(const RecordedPen& pen) const;
    // The lines of one colour as chains of vertices: a line that starts where the one
    // before it (of that colour) ended continues its chain, any other starts a new one.
    std::vector<std::vector<Point>> Polylines(Color color) const;
    std::vector<std::string> Texts() const;
    std::vector<TextRecord> TextsWithColor(Color color) const;

    GdiHandle SelectedPen() const { return pen_; }
    GdiHandle SelectedFont() const { return font_; }
    RecordedPen CurrentPen() const;
    FontSpec CurrentFont() const;
    Color TextColor() const { return textColor_; }
    Color BkColor() const { return bkColor_; }
    int BkMode() const { return bkMode_; }
    // Objects created and not yet deleted.
    std::vector<GdiHandle> LiveObjects() const;
    // The stock pen and font are selected again, every object created was deleted and
    // nothing was misused: what a drawing that cleans up after itself leaves.
    bool IsClean() const;

    // The calls, one a line, for failure messages.
    std::string Log() const;

  private:
    template <class Call> void Record(const Call& call) {
        calls.emplace_back(std::in_place_type<Call>, call);
    }

    std::map<GdiHandle, RecordedPen> pens_;
    std::map<GdiHandle, FontSpec> fonts_;
    GdiHandle nextHandle_ = 100;
    GdiHandle pen_ = kStockPen;
    GdiHandle font_ = kStockFont;
    Point position_;
    Color textColor_ = Rgb(0, 0, 0);
    Color bkColor_ = Rgb(255, 255, 255);
    int bkMode_ = OPAQUE;
};

// Printing, so that failed comparisons show readable values.
std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const FontSpec& f);
std::ostream& operator<<(std::ostream& os, const RecordedPen& p);
// The texts drawn on each sheet, in order: a new page begins the next sheet.
std::vector<std::vector<TextRecord>> TextsBySheet(const RecordingDc& dc);

std::ostream& operator<<(std::ostream& os, const MoveRecord& r);
std::ostream& operator<<(std::ostream& os, const LineRecord& r);
std::ostream& operator<<(std::ostream& os, const TextRecord& r);
std::ostream& operator<<(std::ostream& os, const FillRecord& r);
std::ostream& operator<<(std::ostream& os, const RectangleRecord& r);
std::ostream& operator<<(std::ostream& os, const ObjectRecord& r);
std::ostream& operator<<(std::ostream& os, const StateRecord& r);
std::ostream& operator<<(std::ostream& os, const NewPageRecord& r);
std::ostream& operator<<(std::ostream& os, const DcCall& call);
