#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "judgement/Judgement.h"

// The judgement in words, as the command line prints it and the report writes it
// (English; the window says it in its own words).

// The rule every verdict goes by, as the help and the JSON state it.
inline constexpr std::string_view kMarginRule =
    "a row fails when its margin, rounded to 0.001 dB, is above 0.000";

// A margin with its sign and three decimals, "+1.439"; and the same in one decimal
// where that does not read as 0, "+4.0".
std::string SignedMargin3(double margin);
std::string SignedMarginShort(double margin);

// A unit as the outputs write it: "dBµV/m" for "dBuV/m".
std::string UnitShown(std::string_view unit);

// Why the verdict is what it is, in one phrase: "scan over the QP limit by +4.0 dB at
// 0.150 MHz: final measurement needed", "worst margin +1.439 dB at 0.330 MHz, AV",
// "no limit chosen", "every final-test row below its limit".
std::string ReasonText(const Judgement& judgement);

// The line of `--check`: "PATH: PASS", "PATH: FAIL worst AV +1.439 dB at 0.330 MHz",
// "PATH: UNKNOWN (...)", "PATH: none (no limit chosen)".
std::string CheckLine(const std::string& path, const Judgement& judgement);

// What a transducer did, "LISN10 applied, +10.0 dB at 1 MHz"; `which` 0 the PK/QP
// table, 1 the AV one.
std::string TransducerText(const Judgement& judgement, int which);

// The limit as it is told: its source, and what else the grounds say of it.
std::string LimitText(const Judgement& judgement);

// One row not judged: "AV 3 at 35.000 MHz: above the limit's last frequency".
std::string NotJudgedRowText(const FinalTestRow& row);

// The scan's worst point against a line, "+4.000 dB at 0.150 MHz (level 70.000, limit
// 66.000, 5970 points)", or "none" where no point has a limit.
std::string ScanWorstText(const ScanAgainstLine& scan);

// The grounds of the verdict as "name: value" lines, for --info and under the report's
// tables, in this order: limit source, rows judged and not (each with its reason), the
// scan against each line, the transducers.
std::vector<std::pair<std::string, std::string>> GroundsLines(const Judgement& judgement);
