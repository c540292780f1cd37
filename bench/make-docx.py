#!/usr/bin/env python3
# Writes a Word file of many short paragraphs straight as XML, for the
# benchmarks and tests that need a large document without storing one:
#   bench/make-docx.py OUT.docx paragraphs N      (N short paragraphs)
#   bench/make-docx.py OUT.docx bold-runs N       (one paragraph of N runs,
#                                                  every other one bold)
import sys, zipfile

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
        raise SystemExit('usage: make-docx.py OUT.docx paragraphs|bold-runs N')
    write(sys.argv[1], sys.argv[2], int(sys.argv[3]))
