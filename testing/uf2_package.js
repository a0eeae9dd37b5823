// Writes and reads UF2 files with the npm package uf2 (its encodeBlock and
// decodeBlock), an independent writer and reader for the tests of fwver's
// UF2 reader. NODE_PATH names the node_modules folder that holds it.
//
//   node uf2_package.js encode OUT [FAMILY ADDRESS FILE]...
//     writes OUT: each FILE's bytes in blocks of 256 from ADDRESS on, with
//     the flag "family ID present" and FAMILY, numbered within each FILE
//   node uf2_package.js decode FILE
//     prints each block: flags, address, payload size, number, count and
//     family in hex, then the payload in hex
'use strict';
const fs = require('fs');
const { encodeBlock, decodeBlock, UF2Flags } = require('uf2');

function encode(out, groups) {
  const blocks = [];
  for (let g = 0; g + 2 < groups.length; g += 3) {
    const family = Number(groups[g]);
    const address = Number(groups[g + 1]);
    const data = fs.readFileSync(groups[g + 2]);
    const count = Math.ceil(data.length / 256);
    for (let i = 0; i < count; i++) {
      blocks.push(encodeBlock({
        flags: UF2Flags.familyIDPresent,
        flashAddress: address + 256 * i,
        payload: data.subarray(256 * i, 256 * (i + 1)),
        blockNumber: i,
        totalBlocks: count,
        boardFamily: family,
      }));
    }
  }
  fs.writeFileSync(out, Buffer.concat(blocks));
}

function decode(file) {
  const data = fs.readFileSync(file);
  const hex = (n) => '0x' + (n >>> 0).toString(16);
  for (let at = 0; at + 512 <= data.length; at += 512) {
    const b = decodeBlock(new Uint8Array(data.subarray(at, at + 512)));
    console.log([hex(b.flags), hex(b.flashAddress), b.payload.length, b.blockNumber,
                 b.totalBlocks, hex(b.boardFamily), Buffer.from(b.payload).toString('hex')]
                    .join(' '));
  }
}

const [command, ...args] = process.argv.slice(2);
if (command === 'encode') {
  encode(args[0], args.slice(1));
} else if (command === 'decode') {
  decode(args[0]);
} else {
  console.error('usage: uf2_package.js encode OUT [FAMILY ADDRESS FILE]... | decode FILE');
  process.exit(2);
}
