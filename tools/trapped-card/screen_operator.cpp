/*
 * Turns the text of a screen log into actions at the simulated bench. take() gathers bytes in
 * pending_ until all rows of an entry are there, then act() reads its prompt and panel rows and
 * passes the matching keys to the bench operator. The two panel helpers cut the sample's name and
 * the holder digit out of their rows.
 */
#include "screen_operator.h"

#include "display/screen.h"

namespace trapped_card {
namespace {

constexpr std::string_view kEntryStart = "--- screen\n";
constexpr std::string_view kSampleLabel = "Amostra: ";
constexpr std::string_view kHolderLabel = "Porta-amostra: ";
constexpr std::size_t kNameWidth = 18;  // the name field of the StatusPanel's sample row
// Rows are counted from 1 here, so act() takes one off to index its vector.
constexpr int kPromptRow = Screen::kRows;
constexpr int kSampleRow = 4, kHolderRow = 7;

std::string_view after_label(std::string_view row, std::string_view label) {
  const auto at = row.find(label);
  return at == std::string_view::npos ? std::string_view() : row.substr(at + label.size());
}

}  // namespace

std::string panel_sample_name(std::string_view sample_row) {
  std::string_view name = after_label(sample_row, kSampleLabel).substr(0, kNameWidth);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  return std::string(name);
}

char panel_holder_digit(std::string_view holder_row) {
  std::string_view rest = after_label(holder_row, kHolderLabel);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // Only the first character after the spaces counts: " 12" gives '1'.
  return !rest.empty() && rest.front() >= '0' && rest.front() <= '9' ? rest.front() : '0';
}

void ScreenOperator::take(std::string_view log_bytes) {
  pending_ += log_bytes;
  for (;;) {
    const auto start = pending_.find(kEntryStart);
    if (start == std::string::npos) {
      pending_.clear();
      return;
    }
    std::vector<std::string_view> rows;
    std::size_t at = start + kEntryStart.size();
    while (static_cast<int>(rows.size()) < Screen::kRows) {
      const auto end = pending_.find('\n', at);
      if (end == std::string::npos) break;
      rows.push_back(std::string_view(pending_).substr(at, end - at));
      at = end + 1;
    }
    if (static_cast<int>(rows.size()) < Screen::kRows) {
      // The marker itself is kept, so the next call finds it again and collects the rows from the
      // first one.
      pending_.erase(0, start);  // the rest of this entry is still to come
      return;
    }
    // The rows are views into pending_, so they must be used before the erase below moves its
    // bytes.
    act(rows);
    ++screens_read_;
    pending_.erase(0, at);
  }
}

void ScreenOperator::act(const std::vector<std::string_view>& rows) {
  const std::string_view prompt = rows[kPromptRow - 1];
  if (prompt.starts_with("Perda de periodos")) ++lost_periods_questions_;
  // The name and the holder digit go to the bench before this screen's own key, which is the last
  // call below.
  if (prompt.find("[Medid. 4/4]") != std::string_view::npos) {
    // What the keys at "[Medid. 1/4]" and "[Medid. 2/4]" were, as the panel shows them.
    bench_.line_entered("[Medid. 1/4]", panel_sample_name(rows[kSampleRow - 1]));
    bench_.key_taken("[Medid. 2/4]", std::string(1, panel_holder_digit(rows[kHolderRow - 1])));
  }
  bench_.key_taken(prompt, "\r");
}

}  // namespace trapped_card
