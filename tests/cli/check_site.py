#!/usr/bin/env python3
"""Parses every page of an exported site strictly and follows every link between its files.

Usage: check_site.py DIR [PAGE=HEADING]...
Each PAGE=HEADING asks that the page's h1 reads HEADING as text. Prints one line per fault and exits 1 on any; prints the pages and links it checked otherwise.
"""
import os
import sys
import urllib.parse

import html5lib


def links(document):
    for element in document.iter():
        for attribute in ("href", "src"):
            value = element.get(attribute)
            if value is not None:
                yield value


def main():
    site = sys.argv[1]
    headings = dict(a.split("=", 1) for a in sys.argv[2:])
    faults = []
    pages = 0
    followed = 0
    for name in sorted(os.listdir(site)):
        if not name.endswith(".html"):
            continue
        pages += 1
        with open(os.path.join(site, name), "rb") as page:
            data = page.read()
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        try:
            document = parser.parse(data, transport_encoding="utf-8")
        except html5lib.html5parser.ParseError as error:
            faults.append(f"{name}: {error}")
            continue
        if parser.errors:
            faults.append(f"{name}: {parser.errors}")
        if name in headings:
            heading = "".join(document.find(".//h1").itertext())
            if heading != headings[name]:
                faults.append(f"{name}: the heading reads {heading!r}, not {headings[name]!r}")
        for target in links(document):
            parts = urllib.parse.urlsplit(target)
            if parts.scheme or parts.netloc or target.startswith("/"):
                faults.append(f"{name}: a link out of the site: {target}")
                continue
            path = urllib.parse.unquote(parts.path)
            if path and not os.path.isfile(os.path.join(site, path)):
                faults.append(f"{name}: {target} names no file")
            followed += 1
    for fault in faults:
        print(fault)
    print(f"{pages} pages, {followed} links")
    return 1 if faults or pages == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
