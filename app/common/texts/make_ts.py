#!/usr/bin/env python3
"""Writes one Qt translation source per language from the text table, and fails the build when a text lacks a
language, is empty, or does not carry the same placeholders in every language.

    make_ts.py TABLE OUTDIR

English texts with a count give their "one" and "other" forms; Thai and Lao have a single form, the number
followed by a fixed word."""
import json
import re
import sys
from xml.sax.saxutils import escape

LANGUAGES = {"en": "en_GB", "th": "th_TH", "lo": "lo_LA"}
PLACEHOLDER = re.compile(r"%n|%\d|\{[a-z]+\}")


def forms(text, language, text_id):
    if language == "en" and isinstance(text, dict):
        if set(text) != {"one", "other"}:
            raise ValueError(f"{text_id}: English counted text needs exactly 'one' and 'other'")
        return [text["one"], text["other"]]
    if not isinstance(text, str):
        raise ValueError(f"{text_id}: the {language} text must be one text")
    return [text]


def main(table_path, out_dir):
    table = json.load(open(table_path, encoding="utf-8"))
    errors, seen = [], set()
    for row in table:
        text_id = row.get("id", "")
        if not re.fullmatch(r"[a-z][A-Za-z0-9]*", text_id) or text_id in seen:
            errors.append(f"bad or repeated id {text_id!r}")
        seen.add(text_id)
        counted = isinstance(row.get("en"), dict)
        marks = None
        for language in LANGUAGES:
            if language not in row:
                errors.append(f"{text_id}: no {language} text")
                continue
            try:
                for form in forms(row[language], language, text_id):
                    if not form.strip():
                        errors.append(f"{text_id}: empty {language} text")
                    found = sorted(set(PLACEHOLDER.findall(form)))
                    if marks is None:
                        marks = found
                    elif found != marks:
                        errors.append(f"{text_id}: {language} placeholders {found} differ from {marks}")
                    if counted and "%n" not in form:
                        errors.append(f"{text_id}: counted {language} text without %n")
            except ValueError as e:
                errors.append(str(e))
    if errors:
        sys.exit("texts table: " + "; ".join(errors))
    for language, locale in LANGUAGES.items():
        out = [f'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="{locale}">',
               "<context>\n<name></name>"]
        for row in table:
            text = row[language]
            counted = isinstance(row["en"], dict)
            source = escape(row["en"]["other"] if counted else row["en"])
            # Thai and Lao have one form. Qt's tools know no plural rules for Lao and give it English's two slots,
            # so its one form fills both.
            if counted:
                if language == "lo":
                    language_forms = [text, text]
                else:
                    language_forms = forms(text, language, row["id"])
                body = "".join(f"<numerusform>{escape(f)}</numerusform>" for f in language_forms)
                out.append(f'<message id="{row["id"]}" numerus="yes"><source>{source}</source>'
                           f"<translation>{body}</translation></message>")
            else:
                out.append(f'<message id="{row["id"]}"><source>{source}</source>'
                           f"<translation>{escape(text)}</translation></message>")
        out.append("</context>\n</TS>\n")
        with open(f"{out_dir}/varno_{language}.ts", "w", encoding="utf-8") as f:
            f.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
