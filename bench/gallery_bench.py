#!/usr/bin/env python3
"""`galerix --generate` with the gallery's keys and order, timed as whole
processes (wall clock, median of several runs), each figure beside its
baseline from the same run:

  1. $CAPTION and $ALT over 10,000 JPEG files whose captions are in their
     embedded XMP, against the same page with $WIDTH $HEIGHT $TAKEN only
     (goal <= 1.5x);
  2. the order by date taken over 10,000 JPEG files, against the page with
     $TAKEN in the default order (goal <= 1.2x).

    gallery_bench GALERIX [--keep DIR] [--runs N]

The files are made once with the vips command (libvips-tools).
"""
import os
import shutil
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures_bench  # noqa: E402
from pictures_bench import FACTS_COUNT, generate, make_small_jpegs, medians, write_store  # noqa: E402

ENTRY_FACTS = '<a href="$FILE">$NAME</a> $WIDTH x $HEIGHT, $TAKEN'
ENTRY_CAPTIONS = ('<a href="$FILE"><img src="$FILE" alt="$ALT"></a> $WIDTH x $HEIGHT, $TAKEN'
                  '<figcaption>$CAPTION</figcaption>')
ENTRY_TAKEN = '<a href="$FILE">$NAME</a> $TAKEN'


def xmp_segment():
    """An APP1 segment with an XMP packet whose dc:description is a caption, as photo managers write it."""
    packet = ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>'
              '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
              '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" '
              'xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4">'
              '<dc:description><rdf:Alt><rdf:li xml:lang="x-default">Atardecer en la playa de Bolonia, '
              'con la duna al fondo</rdf:li><rdf:li xml:lang="en">Sunset on Bolonia beach</rdf:li>'
              '</rdf:Alt></dc:description><dc:subject><rdf:Bag><rdf:li>playa</rdf:li><rdf:li>Cádiz</rdf:li>'
              '</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>'
              + ' ' * 2048 + '<?xpacket end="w"?>').encode('utf-8')
    body = b'http://ns.adobe.com/xap/1.0/\0' + packet
    return b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body


def main():
    galerix = os.path.abspath(sys.argv[1])
    pictures_bench.GALERIX = galerix
    args = sys.argv[2:]
    keep = args[args.index('--keep') + 1] if '--keep' in args else None
    runs = int(args[args.index('--runs') + 1]) if '--runs' in args else 5
    folder = keep or tempfile.mkdtemp(prefix='gallery_bench.')
    try:
        config = os.path.join(folder, 'config')
        shutil.rmtree(config, ignore_errors=True)
        os.makedirs(config)
        env = write_store(config, [('facts', ENTRY_FACTS, 'jpg'), ('captions', ENTRY_CAPTIONS, 'jpg'),
                                   ('taken', ENTRY_TAKEN, 'jpg'),
                                   ('taken-order', ENTRY_TAKEN, 'jpg', {'Order': 'taken'})])
        cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
        print('%s, %d cores' % (cpu, os.cpu_count()))

        with_xmp = make_small_jpegs(folder, 'xmp', xmp_segment())
        captions, facts = medians([(generate(env, 'captions', with_xmp), env),
                                   (generate(env, 'facts', with_xmp), env)], runs)
        print('1. %d JPEG files with their captions in XMP (median of %d)' % (FACTS_COUNT, runs))
        print('   $CAPTION $ALT $WIDTH $HEIGHT $TAKEN %7.3f s' % captions)
        print('   $WIDTH $HEIGHT $TAKEN only          %7.3f s   ratio %.2f (goal <= 1.5)'
              % (facts, captions / facts))

        ordered, default = medians([(generate(env, 'taken-order', with_xmp), env),
                                    (generate(env, 'taken', with_xmp), env)], runs)
        print('2. %d JPEG files, $TAKEN (median of %d)' % (FACTS_COUNT, runs))
        print('   Order=taken                         %7.3f s' % ordered)
        print('   the default order                   %7.3f s   ratio %.2f (goal <= 1.2)'
              % (default, ordered / default))
    finally:
        if not keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
