// rccompile: compiles the DIALOG statements of a Windows resource script into the classic binary
// dialog template (DLGTEMPLATE and its DLGITEMTEMPLATEs, laid out as the platform's resource
// compiler lays them out, with the layer's one template writer) and writes a C++ file that
// registers each template with the layer's resource table from a static initializer, so one .rc
// serves both builds.
//
//   rccompile input.rc output.cpp
//
// The script is UTF-8 ("#pragma code_page(65001)"). The preprocessor reads what the program's
// scripts use: comments, object-like #define and #undef, quoted #include files next to the
// including file (read for their #define lines; <...> includes are skipped, and the window,
// dialog and control style names those system headers define are known here), #ifdef, #ifndef,
// #if with a number, #endif and #pragma. Any other directive is refused. Other resource
// statements (manifests, icons, string tables ...) are skipped; DIALOGEX and control statements
// other than CONTROL are refused with a message rather than compiled wrongly.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/layer/dialog_template.h"
#include "platform/base/layer/utf8.h"

namespace {

using plat::base::AppendUtf8;
using plat::base::NextUtf8;

struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw CompileError(where + ": error: " + what);
}

// --- Tokens ---------------------------------------------------------------------------------------

enum class Tok { Name, Number, String, Punct, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // name, punctuation, or the string's UTF-8 contents
  int64_t value = 0;
  std::string where;  // "file:line"
  int line = 0;       // running line index across all files, to tell line starts apart
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Numbers are decimal or 0x hexadecimal, with optional L/U suffixes.
size_t ScanNumber(const std::string& s, size_t i, int64_t* value, const std::string& where) {
  uint64_t v = 0;
  size_t start = i;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    size_t digits = i;
    for (; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i) {
      char c = s[i];
      v = v * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      if (v > 0xFFFFFFFFull) Fail(where, "number too large: " + s.substr(start, i - start + 1));
    }
    if (i == digits) Fail(where, "bad hexadecimal number");
  } else {
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > 0xFFFFFFFFull) Fail(where, "number too large: " + s.substr(start, i - start + 1));
    }
  }
  while (i < s.size() && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) ++i;
  if (i < s.size() && IsNameChar(s[i]))
    Fail(where, "bad number: " + s.substr(start, i - start + 1));
  *value = static_cast<int64_t>(v);
  return i;
}

// A string literal: "" stands for one quote; the usual backslash escapes are understood.
size_t ScanString(const std::string& s, size_t i, std::string* out, const std::string& where) {
  ++i;  // opening quote
  for (;;) {
    if (i >= s.size()) Fail(where, "string not closed on its line");
    char c = s[i];
    if (c == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        out->push_back('"');
        i += 2;
        continue;
      }
      return i + 1;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[i + 1];
      i += 2;
      switch (e) {
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        case 'r': out->push_back('\r'); break;
        case 'a': out->push_back('\b'); break;  // stored as 0x08, as menus right-align with it
        case '\\': out->push_back('\\'); break;
        case '"': out->push_back('"'); break;
        case '0': out->push_back('\0'); break;
        case 'x':
        case 'X': {
          uint32_t v = 0;
          int n = 0;
          while (n < 4 && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
            char h = s[i++];
            v = v * 16 + static_cast<uint32_t>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            ++n;
          }
          if (!n || (v >= 0xD800 && v <= 0xDFFF)) Fail(where, "bad \\x escape");
          AppendUtf8(out, v);
          break;
        }
        default:  // unknown escapes stay as written
          out->push_back('\\');
          out->push_back(e);
      }
      continue;
    }
    out->push_back(c);
    ++i;
  }
}

// --- Symbols --------------------------------------------------------------------------------------

// Names the system headers (windows.h, commctrl.h) define, as the platform defines them.
const std::map<std::string, int64_t>& BuiltinNumbers() {
  static const std::map<std::string, int64_t> table = {
      {"WS_OVERLAPPED", 0x00000000},
      {"WS_POPUP", 0x80000000},
      {"WS_CHILD", 0x40000000},
      {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000},
      {"WS_DISABLED", 0x08000000},
      {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000},
      {"WS_MAXIMIZE", 0x01000000},
      {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000},
      {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000},
      {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000},
      {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      {"WS_CHILDWINDOW", 0x40000000},
      {"WS_SIZEBOX", 0x00040000},
      {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
      {"WS_POPUPWINDOW", 0x80880000},
      {"WS_EX_DLGMODALFRAME", 0x1},
      {"WS_EX_NOPARENTNOTIFY", 0x4},
      {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_ACCEPTFILES", 0x10},
      {"WS_EX_TRANSPARENT", 0x20},
      {"WS_EX_TOOLWINDOW", 0x80},
      {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_CONTEXTHELP", 0x400},
      {"WS_EX_RIGHT", 0x1000},
      {"WS_EX_CONTROLPARENT", 0x10000},
      {"WS_EX_STATICEDGE", 0x20000},
      {"WS_EX_APPWINDOW", 0x40000},
      {"DS_ABSALIGN", 0x1},
      {"DS_SYSMODAL", 0x2},
      {"DS_3DLOOK", 0x4},
      {"DS_FIXEDSYS", 0x8},
      {"DS_NOFAILCREATE", 0x10},
      {"DS_LOCALEDIT", 0x20},
      {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80},
      {"DS_NOIDLEMSG", 0x100},
      {"DS_SETFOREGROUND", 0x200},
      {"DS_CONTROL", 0x400},
      {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000},
      {"DS_SHELLFONT", 0x48},
      {"ES_LEFT", 0x0},
      {"ES_CENTER", 0x1},
      {"ES_RIGHT", 0x2},
      {"ES_MULTILINE", 0x4},
      {"ES_UPPERCASE", 0x8},
      {"ES_LOWERCASE", 0x10},
      {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40},
      {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100},
      {"ES_OEMCONVERT", 0x400},
      {"ES_READONLY", 0x800},
      {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      {"SS_LEFT", 0x0},
      {"SS_CENTER", 0x1},
      {"SS_RIGHT", 0x2},
      {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4},
      {"SS_GRAYRECT", 0x5},
      {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7},
      {"SS_GRAYFRAME", 0x8},
      {"SS_WHITEFRAME", 0x9},
      {"SS_SIMPLE", 0xB},
      {"SS_LEFTNOWORDWRAP", 0xC},
      {"SS_OWNERDRAW", 0xD},
      {"SS_BITMAP", 0xE},
      {"SS_ETCHEDHORZ", 0x10},
      {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12},
      {"SS_NOPREFIX", 0x80},
      {"SS_NOTIFY", 0x100},
      {"SS_CENTERIMAGE", 0x200},
      {"SS_SUNKEN", 0x1000},
      {"BS_PUSHBUTTON", 0x0},
      {"BS_DEFPUSHBUTTON", 0x1},
      {"BS_CHECKBOX", 0x2},
      {"BS_AUTOCHECKBOX", 0x3},
      {"BS_RADIOBUTTON", 0x4},
      {"BS_3STATE", 0x5},
      {"BS_AUTO3STATE", 0x6},
      {"BS_GROUPBOX", 0x7},
      {"BS_AUTORADIOBUTTON", 0x9},
      {"BS_OWNERDRAW", 0xB},
      {"BS_LEFTTEXT", 0x20},
      {"BS_TEXT", 0x0},
      {"BS_LEFT", 0x100},
      {"BS_RIGHT", 0x200},
      {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400},
      {"BS_BOTTOM", 0x800},
      {"BS_VCENTER", 0xC00},
      {"BS_MULTILINE", 0x2000},
      {"BS_NOTIFY", 0x4000},
      {"BS_FLAT", 0x8000},
      {"LBS_NOTIFY", 0x1},
      {"LBS_SORT", 0x2},
      {"LBS_NOREDRAW", 0x4},
      {"LBS_MULTIPLESEL", 0x8},
      {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_OWNERDRAWVARIABLE", 0x20},
      {"LBS_HASSTRINGS", 0x40},
      {"LBS_USETABSTOPS", 0x80},
      {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_MULTICOLUMN", 0x200},
      {"LBS_WANTKEYBOARDINPUT", 0x400},
      {"LBS_EXTENDEDSEL", 0x800},
      {"LBS_DISABLENOSCROLL", 0x1000},
      {"LBS_NODATA", 0x2000},
      {"LBS_NOSEL", 0x4000},
      {"LBS_STANDARD", 0x00A00003},
      {"UDS_WRAP", 0x1},
      {"UDS_SETBUDDYINT", 0x2},
      {"UDS_ALIGNRIGHT", 0x4},
      {"UDS_ALIGNLEFT", 0x8},
      {"UDS_AUTOBUDDY", 0x10},
      {"UDS_ARROWKEYS", 0x20},
      {"UDS_HORZ", 0x40},
      {"UDS_NOTHOUSANDS", 0x80},
      {"UDS_HOTTRACK", 0x100},
      {"PBS_SMOOTH", 0x1},
      {"PBS_VERTICAL", 0x4},
      {"IDOK", 1},
      {"IDCANCEL", 2},
      {"IDABORT", 3},
      {"IDRETRY", 4},
      {"IDIGNORE", 5},
      {"IDYES", 6},
      {"IDNO", 7},
      {"IDC_STATIC", -1},
      {"RT_MANIFEST", 24},
      {"RT_DIALOG", 5},
  };
  return table;
}

const std::map<std::string, std::string>& BuiltinStrings() {
  static const std::map<std::string, std::string> table = {
      {"UPDOWN_CLASS", "msctls_updown32"},
      {"UPDOWN_CLASSW", "msctls_updown32"},
      {"PROGRESS_CLASS", "msctls_progress32"},
      {"PROGRESS_CLASSW", "msctls_progress32"},
  };
  return table;
}

// --- Reading and preprocessing -------------------------------------------------------------------

class Reader {
 public:
  std::vector<Token> tokens;  // the script's own lines, macros expanded

  void ReadScript(const std::string& path) { ReadFile(path, true, 0); }

 private:
  std::map<std::string, std::string> defines_;  // object-like macros: name -> replacement text
  std::string definesWhere_;
  int lineIndex_ = 0;

  static std::string Dir(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  // Removes comments, keeping strings intact; a block comment may continue onto later lines.
  static std::string StripComments(const std::string& line, bool* inBlock) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (*inBlock) {
        if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
          *inBlock = false;
          ++i;
          out.push_back(' ');
        }
        continue;
      }
      if (inString) {
        out.push_back(c);
        if (c == '\\' && i + 1 < line.size()) out.push_back(line[++i]);
        else if (c == '"') inString = false;  // "" reopens at once on the next quote
        continue;
      }
      if (c == '"') {
        inString = true;
        out.push_back(c);
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
        break;
      } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
        *inBlock = true;
        ++i;
      } else {
        out.push_back(c);
      }
    }
    return out;
  }

  // Tokens of one line; names that are #defined are replaced by their tokens.
  void Tokenize(const std::string& s, const std::string& where, int line, std::vector<Token>* out,
                std::set<std::string>* expanding) {
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      Token t;
      t.where = where;
      t.line = line;
      if ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"') ++i, c = '"';
      if (c == '"') {
        t.kind = Tok::String;
        i = ScanString(s, i, &t.text, where);
      } else if (IsDigit(c)) {
        t.kind = Tok::Number;
        i = ScanNumber(s, i, &t.value, where);
      } else if (IsNameStart(c)) {
        size_t j = i;
        while (j < s.size() && IsNameChar(s[j])) ++j;
        t.kind = Tok::Name;
        t.text = s.substr(i, j - i);
        i = j;
        auto d = defines_.find(t.text);
        if (d != defines_.end() && !expanding->count(t.text)) {
          expanding->insert(t.text);
          Tokenize(d->second, where, line, out, expanding);
          expanding->erase(t.text);
          continue;
        }
      } else {
        static const char* const two[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        t.kind = Tok::Punct;
        t.text = std::string(1, c);
        for (const char* op : two)
          if (s.compare(i, 2, op) == 0) t.text = op;
        i += t.text.size();
      }
      out->push_back(t);
    }
  }

  // #if takes one number, a macro that stands for one included.
  bool EvalCondition(const std::string& text, const std::string& where) {
    std::vector<Token> toks;
    std::set<std::string> expanding;
    Tokenize(text, where, 0, &toks, &expanding);
    if (toks.size() != 1 || toks[0].kind != Tok::Number)
      Fail(where, "only #if with a number is read");
    return toks[0].value != 0;
  }

  void ReadFile(const std::string& path, bool script, int depth) {
    if (depth > 16) Fail(path, "#include nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open file");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::vector<std::string> lines;
    {
      std::string cur;
      for (char c : text) {
        if (c == '\n') {
          lines.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(c);
        }
      }
      lines.push_back(cur);
    }

    struct Cond {
      bool active;
    };
    std::vector<Cond> conds;
    bool inBlock = false;
    for (size_t n = 0; n < lines.size(); ++n) {
      std::string where = path + ":" + std::to_string(n + 1);
      const std::string& line = lines[n];
      ++lineIndex_;
      bool wasInBlock = inBlock;
      std::string code = StripComments(line, &inBlock);
      size_t first = code.find_first_not_of(" \t\r");
      bool active = conds.empty() || conds.back().active;
      if (!wasInBlock && first != std::string::npos && code[first] == '#') {
        Directive(code.substr(first + 1), where, path, &conds, active, depth);
        continue;
      }
      if (!active || !script || first == std::string::npos) continue;
      std::set<std::string> expanding;
      Tokenize(code, where, lineIndex_, &tokens, &expanding);
    }
    if (!conds.empty()) Fail(path, "#if without #endif");
  }

  template <typename Conds>
  void Directive(const std::string& d, const std::string& where, const std::string& path,
                 Conds* conds, bool active, int depth) {
    size_t i = d.find_first_not_of(" \t");
    if (i == std::string::npos) return;  // a lone '#'
    size_t j = i;
    while (j < d.size() && IsNameChar(d[j])) ++j;
    std::string word = d.substr(i, j - i);
    std::string rest = d.substr(j);
    auto trim = [](std::string s) {
      size_t a = s.find_first_not_of(" \t\r");
      size_t b = s.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    rest = trim(rest);

    if (word == "if" || word == "ifdef" || word == "ifndef") {
      bool v = false;
      if (active) {
        if (word == "if") v = EvalCondition(rest, where);
        else {
          std::string name = rest.substr(0, rest.find_first_of(" \t"));
          bool known = defines_.count(name) || BuiltinNumbers().count(name);
          v = word == "ifdef" ? known : !known;
        }
      }
      conds->push_back({active && v});
      return;
    }
    if (word == "endif") {
      if (conds->empty()) Fail(where, "#endif without #if");
      conds->pop_back();
      return;
    }
    if (!active) return;
    if (word == "define") {
      size_t k = 0;
      while (k < rest.size() && IsNameChar(rest[k])) ++k;
      std::string name = rest.substr(0, k);
      if (name.empty()) Fail(where, "#define without a name");
      if (k < rest.size() && rest[k] == '(') return;  // function-like macros are not needed here
      defines_[name] = trim(rest.substr(k));
    } else if (word == "undef") {
      defines_.erase(trim(rest));
    } else if (word == "include") {
      if (!rest.empty() && rest[0] == '"') {
        size_t close = rest.find('"', 1);
        if (close == std::string::npos) Fail(where, "#include without its closing quote");
        ReadFile(Dir(path) + rest.substr(1, close - 1), false, depth + 1);
      }
      // <...>: system headers; the names they define that scripts use are built in.
    } else if (word == "pragma") {
      std::string compact;
      for (char c : rest)
        if (c != ' ' && c != '\t') compact.push_back(c);
      if (compact.compare(0, 10, "code_page(") == 0 && compact != "code_page(65001)" &&
          compact != "code_page(DEFAULT)")
        Fail(where, "only UTF-8 scripts (code_page 65001) are read");
    } else {
      Fail(where, "#" + word + " is not read by rccompile");
    }
  }
};

// --- Parsing the script ----------------------------------------------------------------------------

// A name or an ordinal, as a template's menu, class and title fields hold it.
struct NameOrd {
  bool isOrd = false;
  uint16_t ord = 0;
  std::string text;  // UTF-8
};

struct Item {
  uint32_t style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  NameOrd cls, title;
};

struct Dialog {
  NameOrd name;
  std::string where;
  uint32_t style = 0, exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrd menu, cls;
  std::string caption;
  bool hasFont = false;
  uint16_t pointSize = 0;
  std::string face;
  std::vector<Item> items;
};

const uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsPopup = 0x80000000,
               kWsBorder = 0x00800000, kWsSysMenu = 0x00080000, kWsCaption = 0x00C00000,
               kDsSetFont = 0x40;

class Parser {
 public:
  explicit Parser(const std::vector<Token>& t) : t_(t) {}

  std::vector<Dialog> Run() {
    std::vector<Dialog> dialogs;
    while (!AtEnd()) {
      const Token& first = t_[p_];
      std::string kw = Upper(first.text);
      if (first.kind == Tok::Name && kw == "LANGUAGE") {
        SkipLine();  // its names come from winnt.h and change nothing in a template
        continue;
      }
      if (first.kind == Tok::Name && (kw == "STRINGTABLE" || kw == "ACCELERATORS")) {
        SkipToBlockAndOver();
        continue;
      }
      // name TYPE ...
      if (p_ + 1 >= t_.size()) Fail(first.where, "resource statement cut short");
      const Token& type = t_[p_ + 1];
      std::string typeKw = type.kind == Tok::Name ? Upper(type.text) : std::string();
      if (typeKw == "DIALOG") {
        dialogs.push_back(ParseDialog());
      } else if (typeKw == "DIALOGEX") {
        Fail(type.where, "DIALOGEX (the extended template) is not supported; use DIALOG");
      } else if (typeKw == "MENU" || typeKw == "MENUEX" || typeKw == "VERSIONINFO" ||
                 typeKw == "DESIGNINFO" || typeKw == "TEXTINCLUDE" || typeKw == "TOOLBAR" ||
                 typeKw == "DLGINIT") {
        SkipToBlockAndOver();
      } else {
        // Single-line resources: manifests, icons, bitmaps, files of a user type, perhaps with
        // inline data in a block on the next lines.
        SkipLine();
        if (!AtEnd() && IsBlockOpen(t_[p_])) SkipBlock();
      }
    }
    return dialogs;
  }

 private:
  const std::vector<Token>& t_;
  size_t p_ = 0;
  int depth_ = 0;

  bool AtEnd() const { return p_ >= t_.size(); }
  const Token& Cur() const {
    if (AtEnd()) Fail(t_.empty() ? "input" : t_.back().where, "unexpected end of script");
    return t_[p_];
  }
  bool IsPunct(const char* s) const {
    return !AtEnd() && t_[p_].kind == Tok::Punct && t_[p_].text == s;
  }
  bool IsKeyword(const char* s) const {
    return !AtEnd() && t_[p_].kind == Tok::Name && Upper(t_[p_].text) == s;
  }
  static bool IsBlockOpen(const Token& t) {
    return (t.kind == Tok::Punct && t.text == "{") ||
           (t.kind == Tok::Name && Upper(t.text) == "BEGIN");
  }
  static bool IsBlockClose(const Token& t) {
    return (t.kind == Tok::Punct && t.text == "}") ||
           (t.kind == Tok::Name && Upper(t.text) == "END");
  }
  void Expect(const char* s) {
    if (!IsPunct(s))
      Fail(Cur().where, std::string("expected '") + s + "' but found '" + Cur().text + "'");
    ++p_;
  }
  void SkipLine() {
    int line = t_[p_].line;
    while (!AtEnd() && t_[p_].line == line) ++p_;
  }
  void SkipBlock() {
    int depth = 0;
    do {
      if (AtEnd()) Fail(t_.back().where, "block without its END");
      if (IsBlockOpen(t_[p_])) ++depth;
      else if (IsBlockClose(t_[p_])) --depth;
      ++p_;
    } while (depth > 0);
  }
  void SkipToBlockAndOver() {
    while (!AtEnd() && !IsBlockOpen(t_[p_])) ++p_;
    if (!AtEnd()) SkipBlock();
  }

  // Operands: numbers, names the system headers define, parenthesised expressions.
  int64_t Primary(const char* what) {
    const Token& k = Cur();
    if (++depth_ > 256) Fail(k.where, std::string(what) + " nested too deeply");
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth_};
    ++p_;
    if (k.kind == Tok::Number) return k.value;
    if (k.kind == Tok::Name) {
      auto b = BuiltinNumbers().find(k.text);
      if (b != BuiltinNumbers().end()) return b->second;
      Fail(k.where, std::string("unknown name '") + k.text + "' in " + what);
    }
    if (k.kind == Tok::Punct) {
      if (k.text == "(") {
        int64_t v = Expression(what, 0);
        Expect(")");
        return v;
      }
      if (k.text == "-") return -Primary(what);
      if (k.text == "+") return Primary(what);
      if (k.text == "~") return ~Primary(what);
    }
    Fail(k.where, std::string("expected a number for ") + what + " but found '" + k.text + "'");
  }
  int64_t Product(const char* what) {
    int64_t v = Primary(what);
    while (IsPunct("*") || IsPunct("/")) {
      bool mul = t_[p_++].text == "*";
      int64_t r = Primary(what);
      if (!mul && r == 0) Fail(Cur().where, "division by zero");
      v = mul ? v * r : v / r;
    }
    return v;
  }
  int64_t Sum(const char* what) {
    int64_t v = Product(what);
    while (IsPunct("+") || IsPunct("-")) {
      bool add = t_[p_++].text == "+";
      int64_t r = Product(what);
      v = add ? v + r : v - r;
    }
    return v;
  }
  int64_t AndTerm(const char* what) {
    int64_t v = Sum(what);
    while (IsPunct("&")) {
      ++p_;
      v &= Sum(what);
    }
    return v;
  }
  // '|' joins terms; a term written "NOT x" takes the bits of x away (resource-script syntax),
  // so "NOT WS_VISIBLE" clears a bit the statement sets by default.
  int64_t Expression(const char* what, int64_t start) {
    int64_t v = start;
    for (;;) {
      if (IsKeyword("NOT")) {
        ++p_;
        v &= ~AndTerm(what);
      } else {
        v |= AndTerm(what);
      }
      if (!IsPunct("|")) return v;
      ++p_;
    }
  }
  int64_t Number(const char* what) { return Expression(what, 0); }

  int16_t Coord(const char* what) {
    std::string where = Cur().where;
    int64_t v = Number(what);
    if (v < -32768 || v > 65535) Fail(where, std::string(what) + " does not fit 16 bits");
    return static_cast<int16_t>(static_cast<uint16_t>(v));
  }
  // "x, y, width, height", in dialog units, of a dialog or one of its controls.
  template <typename Box>
  void Bounds(Box& b) {
    b.x = Coord("x");
    Expect(",");
    b.y = Coord("y");
    Expect(",");
    b.cx = Coord("width");
    Expect(",");
    b.cy = Coord("height");
  }
  uint32_t Dword(const char* what, int64_t start) {
    std::string where = Cur().where;
    int64_t v = Expression(what, start);
    if (v < -2147483648LL || v > 0xFFFFFFFFLL)
      Fail(where, std::string(what) + " does not fit 32 bits");
    return static_cast<uint32_t>(v);
  }
  std::string String(const char* what) {
    const Token& k = Cur();
    if (k.kind == Tok::String) {
      ++p_;
      return k.text;
    }
    if (k.kind == Tok::Name) {
      auto s = BuiltinStrings().find(k.text);
      if (s != BuiltinStrings().end()) {
        ++p_;
        return s->second;
      }
    }
    Fail(k.where, std::string("expected a quoted string for ") + what);
  }
  // A text field of a control: a string, or a number naming a resource by ordinal.
  NameOrd TextOrOrdinal(const char* what) {
    NameOrd n;
    if (Cur().kind == Tok::String) {
      n.text = String(what);
    } else {
      n.isOrd = true;
      n.ord = static_cast<uint16_t>(Number(what));
    }
    return n;
  }

  // Predefined control classes are stored as ordinals, as the platform's compiler stores them.
  NameOrd ControlClass() {
    static const std::map<std::string, uint16_t> ordinals = {{"BUTTON", 0x80},
                                                             {"EDIT", 0x81},
                                                             {"STATIC", 0x82},
                                                             {"LISTBOX", 0x83},
                                                             {"SCROLLBAR", 0x84},
                                                             {"COMBOBOX", 0x85}};
    NameOrd n;
    const Token& k = Cur();
    if (k.kind == Tok::Number) {
      n.isOrd = true;
      n.ord = static_cast<uint16_t>(Number("class"));
      return n;
    }
    std::string name;
    if (k.kind == Tok::Name && ordinals.count(Upper(k.text))) {
      name = k.text;
      ++p_;
    } else {
      name = String("class");
    }
    auto o = ordinals.find(Upper(name));
    if (o != ordinals.end()) {
      n.isOrd = true;
      n.ord = o->second;
    } else {
      n.text = name;
    }
    return n;
  }

  // The dialog's name, its memory options (read and dropped) and its bounds.
  void DialogHead(Dialog& d) {
    const Token& nameTok = Cur();
    d.where = nameTok.where;
    if (nameTok.kind == Tok::Number) {
      d.name.isOrd = true;
      d.name.ord = static_cast<uint16_t>(nameTok.value);
    } else if (nameTok.kind == Tok::Name || nameTok.kind == Tok::String) {
      d.name.text = Upper(nameTok.text);  // string names are stored in capitals
    } else {
      Fail(nameTok.where, "bad dialog name");
    }
    p_ += 2;  // name, DIALOG
    static const char* const memoryOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",
                                                "PURE",        "IMPURE",   "PRELOAD",
                                                "LOADONCALL",  "SHARED",   "NONSHARED"};
    for (bool again = true; again;) {
      again = false;
      for (const char* m : memoryOptions)
        if (IsKeyword(m)) ++p_, again = true;
    }
    Bounds(d);
  }

  // The statements between the bounds and the block of controls, and the style they make.
  void DialogStatements(Dialog& d) {
    bool haveStyle = false, haveCaption = false;
    uint32_t style = 0;
    while (!IsBlockOpen(Cur())) {
      const Token& k = Cur();
      std::string kw = k.kind == Tok::Name ? Upper(k.text) : std::string();
      ++p_;
      if (kw == "STYLE") {
        style = Dword("STYLE", 0);
        haveStyle = true;
      } else if (kw == "EXSTYLE") {
        d.exStyle = Dword("EXSTYLE", 0);
      } else if (kw == "CAPTION") {
        d.caption = String("CAPTION");
        haveCaption = true;
      } else if (kw == "FONT") {
        std::string where = Cur().where;
        int64_t size = Number("FONT size");
        if (size < 0 || size > 0xFFFF) Fail(where, "FONT size does not fit 16 bits");
        d.pointSize = static_cast<uint16_t>(size);
        Expect(",");
        d.face = String("FONT face");
        d.hasFont = true;
      } else if (kw == "CLASS") {
        d.cls = TextOrOrdinal("CLASS");
      } else if (kw == "MENU") {
        const Token& m = Cur();
        if (m.kind == Tok::Number) {
          d.menu.isOrd = true;
          d.menu.ord = static_cast<uint16_t>(m.value);
        } else {
          d.menu.text = Upper(m.text);
        }
        ++p_;
      } else if (kw == "LANGUAGE") {
        --p_;
        SkipLine();
      } else if (kw == "CHARACTERISTICS" || kw == "VERSION") {
        Number(kw.c_str());
      } else {
        Fail(k.where, "unknown dialog statement '" + k.text + "'");
      }
    }
    // Without STYLE the compiler's default applies; CAPTION and FONT add the bits they need.
    d.style = haveStyle ? style : (kWsPopup | kWsBorder | kWsSysMenu);
    if (haveCaption) d.style |= kWsCaption;
    if (d.hasFont) d.style |= kDsSetFont;
  }

  // One CONTROL statement: text, id, class, style, bounds and an optional extended style.
  Item Control() {
    const Token& k = Cur();
    if (k.kind != Tok::Name || Upper(k.text) != "CONTROL")
      Fail(k.where, "only CONTROL statements are supported in a dialog, not '" + k.text + "'");
    ++p_;
    Item item;
    item.title = TextOrOrdinal("control text");
    Expect(",");
    std::string idWhere = Cur().where;
    int64_t id = Number("control id");
    if (id < -32768 || id > 65535) Fail(idWhere, "control id does not fit 16 bits");
    item.id = static_cast<uint16_t>(id);
    Expect(",");
    item.cls = ControlClass();
    Expect(",");
    // Every control is a visible child unless its style takes that away with NOT.
    item.style = Dword("control style", kWsChild | kWsVisible);
    Expect(",");
    Bounds(item);
    if (IsPunct(",")) {
      ++p_;
      item.exStyle = Dword("extended style", 0);
    }
    return item;
  }

  Dialog ParseDialog() {
    Dialog d;
    DialogHead(d);
    DialogStatements(d);
    ++p_;  // BEGIN or {
    while (!IsBlockClose(Cur())) {
      std::string where = Cur().where;
      d.items.push_back(Control());
      if (d.items.size() > 65535) Fail(where, "too many controls");
    }
    ++p_;  // END or }
    return d;
  }
};

// --- The binary template ---------------------------------------------------------------------------

// Script text (UTF-8) as the template's wide text; a malformed script string is an error.
std::wstring Wide(const std::string& s, const std::string& where) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c;
    if (!NextUtf8(s, &i, &c)) Fail(where, "text is not UTF-8");
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

plat::base::NameOrOrd Field(const NameOrd& n, const std::string& where) {
  plat::base::NameOrOrd f;
  f.isOrdinal = n.isOrd;
  f.ordinal = n.ord;
  if (!n.isOrd) f.name = Wide(n.text, where);
  return f;
}

std::vector<uint8_t> BuildTemplate(const Dialog& d) {
  plat::base::DialogTemplate t;
  t.style = d.style;
  t.exStyle = d.exStyle;
  t.x = d.x, t.y = d.y, t.cx = d.cx, t.cy = d.cy;
  t.menu = Field(d.menu, d.where);
  t.windowClass = Field(d.cls, d.where);
  t.title = Wide(d.caption, d.where);
  t.hasFont = (d.style & kDsSetFont) != 0;
  t.pointSize = d.pointSize;
  t.faceName = Wide(d.face, d.where);
  for (const Item& it : d.items) {
    plat::base::ItemTemplate item;
    item.style = it.style;
    item.exStyle = it.exStyle;
    item.x = it.x, item.y = it.y, item.cx = it.cx, item.cy = it.cy;
    item.id = it.id;
    item.windowClass = Field(it.cls, d.where);
    item.title = Field(it.title, d.where);
    t.items.push_back(std::move(item));
  }
  return plat::base::WriteTemplate(t);
}

// --- Output ----------------------------------------------------------------------------------------

std::string WideLiteral(const std::string& utf8) {
  std::string out = "L\"";
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char buf[16];
    if (c >= 0x80) {  // a malformed byte becomes U+FFFD
      uint32_t cp;
      NextUtf8(utf8, &i, &cp);
      std::snprintf(buf, sizeof buf, "\\U%08X", cp);
      out += buf;
      continue;
    }
    if (IsNameChar(static_cast<char>(c))) {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, "\\x%X\"L\"", c);  // split so no hex digit follows
      out += buf;
    }
    ++i;
  }
  return out + "\"";
}

std::string Generate(const std::vector<Dialog>& dialogs, const std::string& input) {
  std::ostringstream o;
  o << "// Generated by rccompile from " << input << ". Do not edit.\n"
    << "#include \"platform/kernel/kernel.h\"\n"
    << "#include \"platform/kernel/layer/resources.h\"\n\n"
    << "namespace {\n\n";
  for (size_t n = 0; n < dialogs.size(); ++n) {
    std::vector<uint8_t> bytes = BuildTemplate(dialogs[n]);
    o << "alignas(4) const unsigned char kDialog" << n << "[" << bytes.size() << "] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      o << (i % 16 ? " " : "\n   ");
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X,", bytes[i]);
      o << buf;
    }
    o << "\n};\n\n";
  }
  o << "struct RegisterDialogs {\n  RegisterDialogs() {\n";
  for (size_t n = 0; n < dialogs.size(); ++n) {
    const NameOrd& name = dialogs[n].name;
    std::string nameExpr =
        name.isOrd ? "MAKEINTRESOURCEW(" + std::to_string(name.ord) + ")" : WideLiteral(name.text);
    o << "    plat::kernel::RegisterResource(" << nameExpr << ", RT_DIALOG, kDialog" << n
      << ", sizeof kDialog" << n << ");\n";
  }
  o << "  }\n} registerDialogs;\n\n}  // namespace\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rccompile input.rc output.cpp\n");
    return 2;
  }
  try {
    Reader reader;
    reader.ReadScript(argv[1]);
    std::vector<Dialog> dialogs = Parser(reader.tokens).Run();
    std::string text = Generate(dialogs, argv[1]);
    // Written beside the target and renamed, so a failed run never leaves half a file behind.
    std::string tmp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) {
        std::fprintf(stderr, "%s: error: cannot write\n", tmp.c_str());
        return 1;
      }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
      std::remove(tmp.c_str());
      std::fprintf(stderr, "%s: error: cannot write\n", argv[2]);
      return 1;
    }
  } catch (const CompileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
