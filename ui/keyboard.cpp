// RIFLE's rename keyboard, made for e-ink: large keys in fixed places, each
// tap a small change of one key and the name's box, so that a key costs one
// partial refresh. RENAME opens it with the profile's name; OK names the
// profile (a preset keeps its name: a copy takes the new one), CANCEL leaves
// the name as it was.
#include "ui/keyboard.h"

#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

std::size_t nameChars(std::string_view s) {
  std::size_t n = 0;
  for (const char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

std::string typedName(std::string_view draft) {
  const std::size_t first = draft.find_first_not_of(' ');
  if (first == draft.npos) return {};
  const std::size_t last = draft.find_last_not_of(' ');
  return std::string(draft.substr(first, last - first + 1));
}

void typeKey(State& s, std::string_view id) {
  std::string& d = s.NameDraft;
  if (id == "SHIFT") {
    s.NameShift = !s.NameShift;
  } else if (id == "BACKSPACE") {
    // A whole character, however many bytes it takes.
    while (!d.empty()) {
      const auto last = static_cast<unsigned char>(d.back());
      d.pop_back();
      if ((last & 0xC0) != 0x80) break;
    }
  } else if (id == "CANCEL") {
    s.RiflePage = 0;
  } else if (id == "OK") {
    const std::string name = typedName(d);
    if (name.empty()) return;  // a name needs more than blanks; the note says so
    if (name != s.prof().Name) {
      if (!s.prof().Custom) s.copyProfile();
      s.prof().Name = name;
    }
    s.RiflePage = 0;
  } else if (nameChars(d) < maxNameChars) {
    if (id == "SPACE") {
      d += ' ';
    } else if (id.size() == 1) {
      char ch = id[0];
      if (ch >= 'A' && ch <= 'Z' && !s.NameShift) ch = static_cast<char>(ch - 'A' + 'a');
      d += ch;
    }
  }
}

std::string keyTypes(std::string_view id, bool shift) {
  if (id.size() == 1 && id[0] >= 'A' && id[0] <= 'Z' && !shift)
    return std::string(1, static_cast<char>(id[0] - 'A' + 'a'));
  return std::string(id);
}

void App::keyboardPage(canvas& c) {
  const KeyboardLayout& L = lay.keyboard;
  const Profile& p = st.prof();
  const std::string& d = st.NameDraft;

  textIn(c, fontBold, black, L.title, "RENAME");
  rightIn(c, fontRegular, blue, L.count,
          base::strf("%zu of %zu", nameChars(d), static_cast<std::size_t>(maxNameChars)));
  c.box(L.draft, 4, black);
  // The name with a mark where the next key goes.
  fitIn(c, fontBold, black, L.typed, d + "_");
  if (typedName(d).empty()) {
    fitIn(c, fontBold, red, L.note, "Type a name: OK needs a letter, digit or mark");
  } else if (p.Custom) {
    fitIn(c, fontRegular, blue, L.note, "OK names this profile; CANCEL keeps its name");
  } else {
    fitIn(c, fontRegular, blue, L.note,
          "A preset keeps its name: OK makes a custom copy with this one");
  }

  for (const KeyboardLayout::Key& k : L.keys) {
    const bool shiftOn = k.id == "SHIFT" && st.NameShift;
    const std::string face = k.id == "SPACE" ? "SPACE" : keyTypes(k.id, st.NameShift);
    const std::string name = "RIFLE:KEY:" + k.id;
    const auto act = [this, id = k.id] { typeKey(st, id); };
    if (k.id.size() == 1) {
      // A character key: its character large, in the case it types.
      c.box(k.r, 4, black);
      c.label(fontBold, 64, black, k.r, face);
      c.addHit(k.r, act, name);
    } else {
      c.button(k.r, face, shiftOn ? Look::primary : Look::outlined, act, name);
    }
  }
}

}  // namespace vantrel::ui
