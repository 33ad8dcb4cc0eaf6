// The summary of a benchmark run: every line of the table of aims beside the figure the
// run measured, and whether the aim was met. Reads the aims (tab-separated: executable,
// benchmark name, counter, aim as "<=X" or ">=X" or "-" for a figure without one, what it
// measures) and the JSON that each executable wrote into one folder as <executable>.json.
// Exits with 1 when a benchmark of the table did not run (no output, not in it, or
// failed), never because an aim was missed: the machines are shared and noisy.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Aim {
    std::string executable, benchmark, counter, aim, what;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        cells.push_back(cell);
    return cells;
}

// The names without what every run of a benchmark repeats.
std::string ShortName(const std::string& name) {
    static const std::regex suffix("/iterations:[0-9]+|/manual_time");
    return std::regex_replace(name, suffix, "");
}

const nlohmann::json* Results(const std::string& folder, const std::string& executable) {
    static std::map<std::string, std::optional<nlohmann::json>> loaded;
    auto [it, fresh] = loaded.try_emplace(executable);
    if (fresh) {
        std::ifstream in(folder + "/" + executable + ".json");
        if (in) {
            nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
            if (!json.is_discarded())
                it->second = std::move(json);
        }
    }
    return it->second ? &*it->second : nullptr;
}

std::string Format(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ravur_bench_summary AIMS.tsv JSON-FOLDER\n";
        return 2;
    }
    std::ifstream aimsFile(argv[1]);
    if (!aimsFile) {
        std::cerr << "ravur_bench_summary: cannot read " << argv[1] << '\n';
        return 2;
    }
    std::vector<Aim> aims;
    for (std::string line; std::getline(aimsFile, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() < 4) {
            std::cerr << "ravur_bench_summary: a line of " << argv[1]
                      << " needs at least four cells: " << line << '\n';
            return 2;
        }
        cells.resize(5);
        aims.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }

    struct Row {
        std::string benchmark, counter, measured, aim, result, what;
    };
    std::vector<Row> rows;
    bool allRan = true;
    for (const Aim& a : aims) {
        Row row{a.executable + " " + ShortName(a.benchmark), a.counter, "-", a.aim, "", a.what};
        const nlohmann::json* results = Results(argv[2], a.executable);
        const nlohmann::json* found = nullptr;
        if (results && results->contains("benchmarks"))
            for (const nlohmann::json& b : (*results)["benchmarks"])
                if (b.value("name", "") == a.benchmark)
                    found = &b;
        if (!found || found->value("error_occurred", false) || !found->contains(a.counter) ||
            !(*found)[a.counter].is_number()) {
            row.result = found && found->value("error_occurred", false) ? "failed" : "not run";
            allRan = false;
            rows.push_back(row);
            continue;
        }
        const double value = (*found)[a.counter].get<double>();
        row.measured = Format(value);
        if (a.aim.size() > 2 && (a.aim.starts_with("<=") || a.aim.starts_with(">="))) {
            const double bound = std::stod(a.aim.substr(2));
            const bool met = a.aim[0] == '<' ? value <= bound : value >= bound;
            row.result = met ? "met" : "missed";
        } else {
            row.result = "(figure)";
        }
        rows.push_back(row);
    }

    // One table, the columns as wide as their widest cell.
    const std::vector<std::string> head = {"benchmark", "counter", "measured",
                                           "aim",       "result",  "what"};
    std::vector<std::size_t> width(head.size());
    const auto cellsOf = [](const Row& r) {
        return std::vector<std::string>{r.benchmark, r.counter, r.measured,
                                        r.aim,       r.result,  r.what};
    };
    for (std::size_t c = 0; c < head.size(); ++c)
        width[c] = head[c].size();
    for (const Row& r : rows) {
        const auto cells = cellsOf(r);
        for (std::size_t c = 0; c < cells.size(); ++c)
            width[c] = std::max(width[c], cells[c].size());
    }
    const auto print = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            line += cells[c];
            if (c + 1 < cells.size())
                line += std::string(width[c] - cells[c].size() + 2, ' ');
        }
        std::cout << line << '\n';
    };
    int met = 0, missed = 0;
    for (const Row& r : rows) {
        met += r.result == "met";
        missed += r.result == "missed";
    }
    std::cout << '\n';
    print(head);
    for (const Row& r : rows)
        print(cellsOf(r));
    std::cout << '\n'
              << met << " aims met, " << missed << " missed"
              << (allRan ? "" : "; some benchmarks did not run") << '\n';
    return allRan ? 0 : 1;
}
