// Validates one .gltf or .glb file with the Khronos validator and prints its report as JSON
// (the tests count the errors and warnings). External resources are read from the file's
// folder. Exit status: 0 when the report was made, 2 when the file could not be read.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
let data;
try {
    data = new Uint8Array(fs.readFileSync(file));
} catch (e) {
    console.error(String(e));
    process.exit(2);
}
validator
    .validateBytes(data, {
        uri: path.basename(file),
        maxIssues: 50,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, bytes) => {
                    if (err) reject(err.toString());
                    else resolve(new Uint8Array(bytes));
                });
            }),
    })
    .then((report) => {
        const issues = report.issues;
        console.log(JSON.stringify({
            errors: issues.numErrors,
            warnings: issues.numWarnings,
            messages: issues.messages.filter((m) => m.severity <= 1),
        }));
    })
    .catch((e) => {
        console.error(String(e));
        process.exit(2);
    });
