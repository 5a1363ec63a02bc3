"""Tests of scripts/commands, the command reference generator, on headers written for them.

    python3 tests/examples/commands_test.py
"""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "commands")
loader = importlib.machinery.SourceFileLoader("commands", SCRIPT)
spec = importlib.util.spec_from_loader("commands", loader)
commands = importlib.util.module_from_spec(spec)
loader.exec_module(commands)

HEADER = textwrap.dedent("""\
    // Widgets: numbered things on the screen (and off it). More words.
    //
    // A second paragraph that does not introduce the area.
    #pragma once

    #include <cstdint>

    namespace vexlor {

    namespace platform::gpu {
    class Device;
    }  // namespace platform::gpu

    enum WidgetKind : int { kRound = 1, kSquare = 2 };

    struct WidgetRecord {
      int (*Callback)(int a);  // not a command
      int size;
    };

    using WidgetHandle = std::uintptr_t;

    // ---- Making -------------------------------------------------------------

    // Makes a widget. It is round.
    void MakeWidget(int widget, int size = 10);
    void MakeWidget(int widget, const char* name);
    void DeleteWidget(int widget);

    // 1 while the widget is shown, else 0. Blank lines end a block.
    int WidgetShown(int widget);
    int WidgetHidden(int widget);

    int WidgetSize(int widget);  // in pixels. Second sentence.
    // A comment of its own, for the next one only.
    std::intptr_t WidgetAddress(int widget,
                                int offset);

    // --------------------------------------------------------------------------
    // A block after a bare rule.
    float WidgetAngle(int widget);

    // Comparisons: 1 or 0.
    #define WIDGET_COMPARE(Name, T) \\
      int Same##Name(T a, T b);     \\
      int Other##Name(T a, T b);
    WIDGET_COMPARE(Int, int)
    WIDGET_COMPARE(Text, const char*)
    #undef WIDGET_COMPARE

    // Conversions from one macro call.
    #define WIDGET_TYPES(X) X(Int, int) X(Float, float)
    #define WIDGET_TO(Name, T) T WidgetTo##Name(int widget);
    WIDGET_TYPES(WIDGET_TO)

    namespace detail {
    int hidden(int x);
    }  // namespace detail

    // Draws a widget now.
    inline void DrawWidget(int widget);

    inline void DrawWidget(int widget) {
      if (widget) { hidden(widget); }
    }

    }  // namespace vexlor
    """)


def table(header):
    return {(name, signature): (section, description)
            for section, name, signature, description in header.commands}


class HeaderTest(unittest.TestCase):
    def setUp(self):
        self.header = commands.Header("vexlor/widget.h", HEADER)
        self.found = table(self.header)

    def describe(self, signature):
        for (name, sig), (_, description) in self.found.items():
            if sig == signature:
                return description
        self.fail(f"{signature} was not found; found {sorted(s for _, s in self.found)}")

    def test_the_area_is_named_and_introduced_by_the_top_comment(self):
        self.assertEqual(self.header.title, "Widgets")
        self.assertEqual(self.header.intro,
                         "Widgets: numbered things on the screen (and off it). More words.")

    def test_only_functions_directly_in_the_namespace_are_commands(self):
        names = [name for _, name, _, _ in self.header.commands]
        self.assertEqual(names, [
            "MakeWidget", "MakeWidget", "DeleteWidget", "WidgetShown", "WidgetHidden",
            "WidgetSize", "WidgetAddress", "WidgetAngle", "SameInt", "OtherInt", "SameText",
            "OtherText", "WidgetToInt", "WidgetToFloat", "DrawWidget"])

    def test_signatures_are_written_alike_with_their_defaults(self):
        self.assertIn(("MakeWidget", "void MakeWidget(int widget, int size = 10)"), self.found)
        self.assertIn(("WidgetAddress", "std::intptr_t WidgetAddress(int widget, int offset)"),
                      self.found)
        self.assertIn(("SameText", "int SameText(const char* a, const char* b)"), self.found)
        self.assertIn(("WidgetToFloat", "float WidgetToFloat(int widget)"), self.found)
        # The inline definition is the declaration again, listed once, without "inline".
        self.assertIn(("DrawWidget", "void DrawWidget(int widget)"), self.found)

    def test_descriptions_are_first_sentences_of_the_right_comment(self):
        # A block covers its first declaration and that one's overloads...
        self.assertEqual(self.describe("void MakeWidget(int widget, int size = 10)"),
                         "Makes a widget.")
        self.assertEqual(self.describe("void MakeWidget(int widget, const char* name)"),
                         "Makes a widget.")
        # ...but not a declaration of another kind below them.
        self.assertEqual(self.describe("void DeleteWidget(int widget)"), "")
        # A family shares it.
        self.assertEqual(self.describe("int WidgetShown(int widget)"),
                         "1 while the widget is shown, else 0.")
        self.assertEqual(self.describe("int WidgetHidden(int widget)"),
                         "1 while the widget is shown, else 0.")
        # After a blank line only a comment on the line itself counts.
        self.assertEqual(self.describe("int WidgetSize(int widget)"), "in pixels.")
        self.assertEqual(self.describe("std::intptr_t WidgetAddress(int widget, int offset)"),
                         "A comment of its own, for the next one only.")
        self.assertEqual(self.describe("float WidgetAngle(int widget)"), "A block after a bare rule.")
        # Commands made by macros take the comment above the macro.
        for signature in ("int SameInt(int a, int b)", "int OtherText(const char* a, const char* b)"):
            self.assertEqual(self.describe(signature), "Comparisons: 1 or 0.")
        self.assertEqual(self.describe("int WidgetToInt(int widget)"),
                         "Conversions from one macro call.")
        self.assertEqual(self.describe("float WidgetToFloat(int widget)"),
                         "Conversions from one macro call.")
        self.assertEqual(self.describe("void DrawWidget(int widget)"), "Draws a widget now.")

    def test_section_headings_hold_until_the_next_one(self):
        sections = {name: section for section, name, _, _ in self.header.commands}
        self.assertEqual(sections["MakeWidget"], "Making")
        self.assertEqual(sections["DrawWidget"], "Making")  # a bare rule names nothing


class PageTest(unittest.TestCase):
    def write(self, folder, name, text):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))

    def make_tree(self, folder):
        self.write(folder, "vexlor.h", """\
            // The one header. It includes the others.
            #pragma once
            #include "vexlor/zeta.h"
            #include "vexlor/alpha.h"
            """)
        self.write(folder, "vexlor/alpha.h", """\
            // Alpha things.
            namespace vexlor {
            // Does a | b.
            int AlphaOr(int a, int b);
            }
            """)
        self.write(folder, "vexlor/zeta.h", """\
            // Zeta things.
            namespace vexlor {
            void Zeta();
            }
            """)
        self.write(folder, "vexlor/beta.h", """\
            // Beta things, not yet in vexlor.h.
            namespace vexlor {
            void Beta();
            }
            """)
        self.write(folder, "vexlor/types.h", """\
            // Only types: no area of its own.
            namespace vexlor {
            struct Thing { int a; };
            }
            """)

    def test_areas_follow_vexlor_h_then_the_others_by_name(self):
        with tempfile.TemporaryDirectory() as folder:
            self.make_tree(folder)
            page = commands.generate(folder)
        titles = [line[3:] for line in page.splitlines() if line.startswith("## ")]
        self.assertEqual(titles, ["Index", "Zeta things", "Alpha things", "Beta things, not yet in vexlor.h"])
        self.assertIn("3 commands in 3 areas.", page)
        self.assertIn("| `AlphaOr` | `int AlphaOr(int a, int b)` | Does a \\| b. |", page)
        self.assertIn("The one header.", page)
        self.assertIn("[Zeta things](#area-vexlor-zeta-h) | `vexlor/zeta.h` | `Zeta` |", page)

    def test_check_mode_fails_on_a_stale_page_and_passes_on_a_fresh_one(self):
        with tempfile.TemporaryDirectory() as folder:
            self.make_tree(os.path.join(folder, "include"))
            output = os.path.join(folder, "commands.md")
            run = [sys.executable, SCRIPT, "--include", os.path.join(folder, "include"),
                   "--output", output]
            self.assertEqual(subprocess.run(run + ["--check"], capture_output=True).returncode, 1)
            self.assertEqual(subprocess.run(run).returncode, 0)
            self.assertEqual(subprocess.run(run + ["--check"]).returncode, 0)
            self.write(folder, "include/vexlor/alpha.h", """\
                // Alpha things.
                namespace vexlor {
                int AlphaOr(int a, int b, int c);
                }
                """)
            stale = subprocess.run(run + ["--check"], capture_output=True, text=True)
            self.assertEqual(stale.returncode, 1)
            self.assertIn("int AlphaOr(int a, int b, int c)", stale.stdout)
            self.assertIn("run scripts/commands", stale.stderr)


if __name__ == "__main__":
    unittest.main()
