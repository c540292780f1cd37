#!/usr/bin/env python3
# Writes a Word file of many short paragraphs straight as XML, for the
# benchmarks and tests that need a large document without storing one:
#   bench/make-docx.py OUT.docx paragraphs N      (N short paragraphs)
#   bench/make-docx.py OUT.docx bold-runs N       (one paragraph of N runs,
#                                                  every other one bold)
#   bench/make-docx.py OUT.docx page-breaks N     (N page breaks, a word between)
#   bench/make-docx.py OUT.docx sections N        (N sections, each starting a page)
#   bench/make-docx.py OUT.docx headings N        (a contents list, then N headings)
#   bench/make-docx.py OUT.docx table-rows N      (one table of N rows of 3 cells)
#   bench/make-docx.py OUT.docx merge-chain N     (one table of N rows whose first
#                                                  cells are merged into one)
#   bench/make-docx.py OUT.docx long-paragraph N  (one paragraph of N bytes of words)
#   bench/make-docx.py OUT.docx long-word N       (one paragraph of one N-byte word)
import random, sys, zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
                 'officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="word/document.xml"/></Relationships>')


def body(kind, n):
    if kind == 'paragraphs':
        return ''.join('<w:p><w:r><w:t>Paragraph %d of the list.</w:t></w:r></w:p>' % i for i in range(n))
    if kind == 'bold-runs':
        runs = ''.join(('<w:r><w:rPr><w:b/></w:rPr><w:t>b%d </w:t></w:r>' if i % 2 else
                        '<w:r><w:t>p%d </w:t></w:r>') % i for i in range(n))
        return '<w:p>' + runs + '</w:p>'
    if kind == 'page-breaks':
        return '<w:p><w:r><w:t>p</w:t></w:r></w:p>' + ''.join(
            '<w:p><w:r><w:br w:type="page"/><w:t>Page %d</w:t></w:r></w:p>' % (i + 2) for i in range(n))
    if kind == 'sections':
        sect = '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>'
        return ''.join('<w:p><w:pPr>%s</w:pPr><w:r><w:t>Section %d</w:t></w:r></w:p>' % (sect, i) for i in range(n))
    if kind == 'headings':
        toc = ('<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> TOC \\o "1-3" \\h </w:instrText></w:r>'
               '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>Contents</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>')
        return toc + ''.join('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Heading %d</w:t></w:r></w:p>'
                             '<w:p><w:r><w:t>Text under heading %d.</w:t></w:r></w:p>' % (i, i) for i in range(n))
    if kind == 'table-rows':
        cell = '<w:tc><w:p><w:r><w:t>%d</w:t></w:r></w:p></w:tc>'
        rows = ''.join('<w:tr>' + (cell % i) * 3 + '</w:tr>' for i in range(n))
        return '<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>' + rows + '</w:tbl><w:p/>'
    if kind == 'merge-chain':
        first = '<w:tc><w:tcPr><w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>merged</w:t></w:r></w:p></w:tc>'
        rest = '<w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc>'
        cell = '<w:tc><w:p><w:r><w:t>%d</w:t></w:r></w:p></w:tc>'
        rows = ''.join('<w:tr>' + (first if i == 0 else rest) + cell % i + '</w:tr>' for i in range(n))
        return '<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>' + rows + '</w:tbl><w:p/>'
    if kind == 'long-paragraph':
        words = ('word%d ' * 1000) % tuple(range(1000))
        return '<w:p><w:r><w:t xml:space="preserve">' + (words * (n // len(words) + 1))[:n] + '</w:t></w:r></w:p>'
    if kind == 'long-word':
        # Letters at random, so that the part packs no tighter than text.
        letters = bytes(range(97, 123)) * 10
        word = random.Random(1).randbytes(n).translate(bytes(letters[i % 260] for i in range(256))).decode()
        return '<w:p><w:r><w:t>' + word + '</w:t></w:r></w:p>'
    raise SystemExit('unknown kind: ' + kind)


def write(path, kind, n):
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s'
           '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>' % (W, body(kind, n)))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', RELS)
        z.writestr('word/document.xml', doc)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        raise SystemExit('usage: make-docx.py OUT.docx KIND N (kinds: see the top of this file)')
    write(sys.argv[1], sys.argv[2], int(sys.argv[3]))
