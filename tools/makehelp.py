#!/usr/bin/env python3
"""The help file Help File opens: the README's "Using it" and "From the
keyboard" sections and the manual page as one HTML page.

    makehelp.py README.md norvessa.1 OUTPUT

Reads the small part of Markdown and of the man macros these two files use
(paragraphs, lists, code blocks, bold and code spans; .SH .TP .PP .RS .RE .br,
the font macros and font escapes); anything else is kept as text."""

import html
import re
import sys

SECTIONS = ("Using it", "From the keyboard")


# --- Markdown -------------------------------------------------------------------

def inline(text):
    out = []
    for i, part in enumerate(re.split(r"(`[^`]*`)", text)):
        if i % 2:
            out.append("<code>%s</code>" % html.escape(part[1:-1]))
        else:
            part = html.escape(part, quote=False)
            out.append(re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part))
    return "".join(out)


def markdown_section(lines, title):
    """The lines of the section "## title" up to the next heading of its level."""
    start = lines.index("## " + title) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def markdown(lines):
    out = []
    block = []  # the lines of the paragraph or list item being read
    in_list = False
    code = None

    def flush():
        if block:
            text = inline(" ".join(block))
            out.append(("<li>%s</li>" if in_list else "<p>%s</p>") % text)
            block.clear()

    for line in lines:
        if code is not None:
            if line.strip().startswith("```"):
                out.append("<pre>%s</pre>" % html.escape("\n".join(code)))
                code = None
            else:
                code.append(line)
            continue
        stripped = line.strip()
        if stripped.startswith("```"):
            flush()
            code = []
        elif not stripped:
            flush()
            if in_list:
                out.append("</ul>")
                in_list = False
        elif line.startswith("- "):
            flush()
            if not in_list:
                out.append("<ul>")
                in_list = True
            block.append(line[2:])
        else:
            block.append(stripped)
    flush()
    if in_list:
        out.append("</ul>")
    return out


# --- the manual page ------------------------------------------------------------

FONTS = {"B": "strong", "I": "em", "R": None}


def man_text(text):
    """A line of text with its escapes and font changes."""
    text = text.replace("\\-", "-").replace("\\(em", "\u2014").replace("\\ ", " ").replace("\\e", "\\")
    out = []
    font = None
    for i, part in enumerate(re.split(r"\\f([BIRP])", text)):
        if i % 2 == 0:
            part = html.escape(part, quote=False)
            out.append("<%s>%s</%s>" % (font, part, font) if font and part else part)
        else:
            font = FONTS.get(part)
    return "".join(out)


def man_arguments(rest):
    return [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"[^"]*"|\S+', rest)]


def man_macro(name, rest):
    """The text of a font macro: .B and .I set the whole line, .BR, .IR and the
    like alternate between their two fonts word by word."""
    if name in ("B", "I"):
        return "<%s>%s</%s>" % (FONTS[name], man_text(rest), FONTS[name])
    fonts = [FONTS[name[0]], FONTS[name[1]]]
    parts = []
    for i, arg in enumerate(man_arguments(rest)):
        tag = fonts[i % 2]
        parts.append("<%s>%s</%s>" % (tag, man_text(arg), tag) if tag else man_text(arg))
    return "".join(parts)


def manual(lines):
    out = []
    para = []
    term = None  # after .TP: the next line is the term of a definition
    in_list = False

    def flush():
        if para:
            out.append(("<dd>%s</dd>" if in_list else "<p>%s</p>") % " ".join(para))
            para.clear()

    def end_list():
        nonlocal in_list
        flush()
        if in_list:
            out.append("</dl>")
            in_list = False

    for line in lines:
        m = re.match(r"\.(\w+)\s*(.*)$", line)
        macro, rest = (m.group(1), m.group(2)) if m else (None, line)
        if macro == "TH":
            continue
        if macro == "SH":
            end_list()
            out.append("<h3>%s</h3>" % html.escape(" ".join(man_arguments(rest)).capitalize()))
        elif macro == "PP":
            end_list()
        elif macro == "TP":
            flush()
            if not in_list:
                out.append("<dl>")
                in_list = True
            term = True
        elif macro == "br":
            para.append("<br>")
        elif macro in ("RS", "RE"):
            flush()
        else:
            text = man_macro(macro, rest) if macro in ("B", "I", "BR", "RB", "IR", "RI", "BI", "IB") else man_text(rest)
            if term:
                out.append("<dt>%s</dt>" % text)
                term = None
            else:
                para.append(text)
    end_list()
    return out


def main():
    readme_path, manual_path, output = sys.argv[1:4]
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read().splitlines()
    with open(manual_path, encoding="utf-8") as f:
        page = f.read().splitlines()
    body = []
    for title in SECTIONS:
        body.append("<h2>%s</h2>" % html.escape(title))
        body += markdown(markdown_section(readme, title))
    body.append("<h2>The command line (the manual page)</h2>")
    body += manual(page)
    document = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<title>Norvessa Help</title>\n"
                "<style>body { max-width: 50em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; }"
                " code, pre { background: #f2f2f2; } dt { margin-top: 0.5em; }</style>\n"
                "</head>\n<body>\n<h1>Norvessa</h1>\n%s\n</body>\n</html>\n" % "\n".join(body))
    with open(output, "w", encoding="utf-8") as f:
        f.write(document)


if __name__ == "__main__":
    main()
