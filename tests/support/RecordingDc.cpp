/*
 * Keeps each drawing call twice, in a list of its own kind and in the common list `calls`, which
 * alone preserves the order between kinds. Lines, rectangles and texts store copies of the pen or
 * the font and colours in force, so later selections and deletions don't alter them. Pens and
 * fonts live in two maps under handles from one counter, and misuse is noted in `problems` while
 * the drawing goes on. The queries at the end filter these lists, and the stream operators turn
 * them into the text of Log.
 */
#include "support/RecordingDc.h"

#include <ostream>
#include <sstream>
#include <utility>

namespace {

// Handles other than the two stock ones print as numbers, the first created object as "#100".
std::string HandleText(GdiHandle h) {
    if (h == RecordingDc::kStockPen)
        return "stock pen";
    if (h == RecordingDc::kStockFont)
        return "stock font";
    return "#" + std::to_string(h);
}

std::ostream& PrintColor(std::ostream& os, Color c) {
    return os << "Rgb(" << RedOf(c) << ", " << GreenOf(c) << ", " << BlueOf(c) << ")";
}

} // namespace

// The stock objects must be in the maps from the start, since they are selected initially and
// CurrentPen and CurrentFont look the selection up there.
RecordingDc::RecordingDc() {
    pens_[kStockPen] = StockPen();
    fonts_[kStockFont] = StockFont();
}

// The counter is shared with CreateFont and never goes back, so a handle names either a pen or a
// font, and a deleted one is not given out again.
GdiHandle RecordingDc::CreatePen(PenStyle style, int width, Color color) {
    const GdiHandle handle = nextHandle_++;
    pens_[handle] = RecordedPen{style, width, color};
    const ObjectRecord r{ObjectRecord::CreatePen, handle, 0};
    objects.push_back(r);
    Record(r);
    return handle;
}

GdiHandle RecordingDc::CreateFont(const FontSpec& wanted) {
    const GdiHandle handle = nextHandle_++;
    fonts_[handle] = wanted;
    const ObjectRecord r{ObjectRecord::CreateFont, handle, 0};
    objects.push_back(r);
    Record(r);
    return handle;
}

// The map that holds the handle decides whether the pen or the font is replaced. An unknown handle
// leaves both selections alone and returns 0, but the call is still recorded.
GdiHandle RecordingDc::SelectObject(GdiHandle object) {
    GdiHandle previous = 0;
    if (pens_.count(object))
        previous = std::exchange(pen_, object);
    else if (fonts_.count(object))
        previous = std::exchange(font_, object);
    else
        problems.push_back("select of " + HandleText(object) + ", which does not exist");
    const ObjectRecord r{ObjectRecord::Select, object, previous};
    objects.push_back(r);
    Record(r);
    return previous;
}

void RecordingDc::DeleteObject(GdiHandle object) {
    const ObjectRecord r{ObjectRecord::Delete, object, 0};
    objects.push_back(r);
    Record(r);
    // A stock or selected object is reported and stays in its map, so the current selection can
    // still be looked up. In the last test fonts are tried only when no pen was erased; a second
    // delete of the same handle ends there as a problem.
    if (object == kStockPen || object == kStockFont)
        problems.push_back("delete of the " + HandleText(object));
    else if (object == pen_ || object == font_)
        problems.push_back("delete of " + HandleText(object) + " while it is selected");
    else if (pens_.erase(object) == 0 && fonts_.erase(object) == 0)
        problems.push_back("delete of " + HandleText(object) + ", which does not exist");
}

void RecordingDc::MoveTo(int x, int y) {
    position_ = Point{x, y};
    moves.push_back(MoveRecord{position_});
    Record(moves.back());
}

// The end becomes the current position, so successive calls join up without a MoveTo between them.
void RecordingDc::LineTo(int x, int y) {
    const LineRecord r{position_, Point{x, y}, CurrentPen()};
    position_ = r.to;
    lines.push_back(r);
    Record(r);
}

Color RecordingDc::SetTextColor(Color color) {
    Record(StateRecord{StateRecord::TextColor, color});
    return std::exchange(textColor_, color);
}

Color RecordingDc::SetBkColor(Color color) {
    Record(StateRecord{StateRecord::BkColor, color});
    return std::exchange(bkColor_, color);
}

// The call is recorded even with an unknown mode, which then returns 0 and leaves the mode in
// force unchanged.
int RecordingDc::SetBkMode(int mode) {
    Record(StateRecord{StateRecord::BkMode, static_cast<std::uint32_t>(mode)});
    if (mode != TRANSPARENT && mode != OPAQUE) {
        problems.push_back("background mode " + std::to_string(mode));
        return 0;
    }
    return std::exchange(bkMode_, mode);
}

// Takes a snapshot of the text state and copies the characters, as the view may not outlive the
// call. The current position stays where it was.
void RecordingDc::TextOut(int x, int y, std::string_view text) {
    texts.push_back(TextRecord{Point{x, y}, std::string(text), textColor_, CurrentFont(), font_,
                               bkMode_, bkColor_});
    Record(texts.back());
}

void RecordingDc::FillSolidRect(const Rect& rect, Color color) {
    fills.push_back(FillRecord{FillRecord::Solid, rect, color});
    Record(fills.back());
}

void RecordingDc::FillRect(const Rect& rect, Color brushColor) {
    fills.push_back(FillRecord{FillRecord::Brush, rect, brushColor});
    Record(fills.back());
}

void RecordingDc::Rectangle(const Rect& rect) {
    rectangles.push_back(RectangleRecord{rect, CurrentPen()});
    Record(rectangles.back());
}

// Counts page breaks, not sheets: after one call `pages` is 1 while TextsBySheet returns two
// sheets.
void RecordingDc::NewPage() {
    ++pages;
    Record(NewPageRecord{});
}

// Handle numbering goes on from where it was, and objects still alive keep counting in IsClean.
// Problems noted before are forgotten, so check them first.
void RecordingDc::ClearRecords() {
    calls.clear();
    moves.clear();
    lines.clear();
    texts.clear();
    fills.clear();
    rectangles.clear();
    objects.clear();
    pages = 0;
    problems.clear();
}

// The lookup throws on a missing handle, which can't happen: SelectObject accepts only existing
// objects and DeleteObject keeps the selected ones.
RecordedPen RecordingDc::CurrentPen() const {
    return pens_.at(pen_);
}

FontSpec RecordingDc::CurrentFont() const {
    return fonts_.at(font_);
}

// Style and width don't matter here; LinesWithPen compares those as well.
std::vector<LineRecord> RecordingDc::LinesWithColor(Color color) const {
    std::vector<LineRecord> out;
    for (const LineRecord& l : lines)
        if (l.pen.color == color)
            out.push_back(l);
    return out;
}

std::vector<LineRecord> RecordingDc::LinesWithPen(const RecordedPen& pen) const {
    std::vector<LineRecord> out;
    for (const LineRecord& l : lines)
        if (l.pen == pen)
            out.push_back(l);
    return out;
}

// Lines (0,0)-(5,0), (5,0)-(5,5) and (9,9)-(10,9) give two chains, {(0,0), (5,0), (5,5)} and
// {(9,9), (10,9)}. Lines of other colours in between don't break a chain, nor does a MoveTo to the
// point already reached.
std::vector<std::vector<Point>> RecordingDc::Polylines(Color color) const {
    std::vector<std::vector<Point>> chains;
    for (const LineRecord& l : LinesWithColor(color)) {
        // A chain is created with its first vertex in it, so back().back() exists whenever there
        // is a chain.
        if (chains.empty() || chains.back().back() != l.from)
            chains.push_back({l.from});
        chains.back().push_back(l.to);
    }
    return chains;
}

std::vector<std::string> RecordingDc::Texts() const {
    std::vector<std::string> out;
    for (const TextRecord& t : texts)
        out.push_back(t.text);
    return out;
}

std::vector<TextRecord> RecordingDc::TextsWithColor(Color color) const {
    std::vector<TextRecord> out;
    for (const TextRecord& t : texts)
        if (t.color == color)
            out.push_back(t);
    return out;
}

// Pens come before fonts, each by rising handle, not in order of creation: pen 100, font 101 and
// pen 102 give 100, 102, 101.
std::vector<GdiHandle> RecordingDc::LiveObjects() const {
    std::vector<GdiHandle> out;
    for (const auto& [handle, pen] : pens_)
        if (handle != kStockPen)
            out.push_back(handle);
    for (const auto& [handle, font] : fonts_)
        if (handle != kStockFont)
            out.push_back(handle);
    return out;
}

// Text colour, background colour and mode are not part of this; a drawing may leave them changed.
bool RecordingDc::IsClean() const {
    return pen_ == kStockPen && font_ == kStockFont && LiveObjects().empty() && problems.empty();
}

// Problems follow after all the calls, so their place among the calls has to be found by the
// handle they name.
std::string RecordingDc::Log() const {
    std::ostringstream os;
    for (const DcCall& call : calls)
        os << call << "\n";
    for (const std::string& p : problems)
        os << "problem: " << p << "\n";
    return os.str();
}

// Printing -----------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

std::ostream& operator<<(std::ostream& os, const FontSpec& f) {
    // std::hex stays in force on a stream, so std::dec has to follow or later numbers would print
    // in hexadecimal.
    return os << "font(\"" << f.face << "\", " << f.height << ", " << f.weight << ", 0x" << std::hex
              << f.family << std::dec << ")";
}

std::ostream& operator<<(std::ostream& os, const RecordedPen& p) {
    os << (p.style == PS_DOT     ? "dot"
           : p.style == PS_SOLID ? "solid"
                                 : "style?")
       << " " << p.width << " ";
    return PrintColor(os, p.color);
}

std::ostream& operator<<(std::ostream& os, const MoveRecord& r) {
    return os << "MoveTo " << r.to;
}

std::ostream& operator<<(std::ostream& os, const LineRecord& r) {
    return os << "LineTo " << r.from << " -> " << r.to << " pen " << r.pen;
}

std::ostream& operator<<(std::ostream& os, const TextRecord& r) {
    os << "TextOut " << r.at << " \"" << r.text << "\" ";
    PrintColor(os, r.color) << " " << r.font << " " << HandleText(r.fontHandle)
                            << (r.bkMode == OPAQUE ? " opaque on " : " transparent, bk ");
    return PrintColor(os, r.bkColor);
}

std::ostream& operator<<(std::ostream& os, const FillRecord& r) {
    os << (r.kind == FillRecord::Solid ? "FillSolidRect " : "FillRect ") << r.rect << " ";
    return PrintColor(os, r.color);
}

std::ostream& operator<<(std::ostream& os, const RectangleRecord& r) {
    return os << "Rectangle " << r.rect << " pen " << r.pen;
}

std::ostream& operator<<(std::ostream& os, const ObjectRecord& r) {
    switch (r.op) {
    case ObjectRecord::CreatePen:
        return os << "CreatePen -> " << HandleText(r.handle);
    case ObjectRecord::CreateFont:
        return os << "CreateFont -> " << HandleText(r.handle);
    case ObjectRecord::Select:
        return os << "SelectObject " << HandleText(r.handle) << " -> " << HandleText(r.result);
    case ObjectRecord::Delete:
        return os << "DeleteObject " << HandleText(r.handle);
    }
    // Reached only when `op` holds a value outside the enumeration.
    return os << "object?";
}

std::ostream& operator<<(std::ostream& os, const StateRecord& r) {
    // The meaning of `value` depends on `what`: a colour for the first two, a mode for the last.
    // The mode was stored unsigned, so an unknown -1 prints as 4294967295.
    switch (r.what) {
    case StateRecord::TextColor:
        return PrintColor(os << "SetTextColor ", r.value);
    case StateRecord::BkColor:
        return PrintColor(os << "SetBkColor ", r.value);
    case StateRecord::BkMode:
        return os << "SetBkMode "
                  << (r.value == TRANSPARENT ? "transparent"
                      : r.value == OPAQUE    ? "opaque"
                                             : std::to_string(r.value));
    }
    return os << "state?";
}

std::ostream& operator<<(std::ostream& os, const NewPageRecord&) {
    return os << "NewPage";
}

std::ostream& operator<<(std::ostream& os, const DcCall& call) {
    // The generic lambda is instantiated for each kind of record, so each prints through its own
    // operator.
    std::visit([&os](const auto& r) { os << r; }, call);
    return os;
}

// Walks `calls` because `texts` doesn't tell where the pages break. There is at least one sheet
// even when nothing was drawn, and a NewPage at the very end leaves an empty last one.
std::vector<std::vector<TextRecord>> TextsBySheet(const RecordingDc& dc) {
    std::vector<std::vector<TextRecord>> sheets(1);
    for (const DcCall& call : dc.calls) {
        if (std::holds_alternative<NewPageRecord>(call))
            sheets.emplace_back();
        else if (auto* t = std::get_if<TextRecord>(&call))
            sheets.back().push_back(*t);
    }
    return sheets;
}
