// Starts the S3-compatible test server on 127.0.0.1: serve.js <port or 0> <folder> <bucket>.
// Prints "ready <port>" once it listens; ends on SIGTERM.
'use strict';

const S3rver = require('@20minutes/s3rver');

const [port, directory, bucket] = process.argv.slice(2);
const server = new S3rver({
  address: '127.0.0.1',
  port: Number(port),
  directory,
  silent: true,
  configureBuckets: [{ name: bucket, configs: [] }],
});

server
  .run()
  .then((address) => console.log(`ready ${address.port}`))
  .catch((error) => {
    console.error(error);
    process.exit(1);
  });

process.on('SIGTERM', () => server.close().finally(() => process.exit(0)));
