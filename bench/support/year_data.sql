-- A shop after a year, laid down straight into the tables of a fresh POS database:
-- 1,000,000 materials (1% voided), 5 warehouses, 2,000 customers, 200 providers, the retail
-- customer, 200,000 documents dated 2026 (2% of them hung, transfers never) with 1,000,000
-- lines, 5,500 orders that some receipts and deliveries refer to, 24,000 payments, 50,000 cash
-- entries of six cashiers and the stock the posted documents leave. Every key and figure follows from the row numbers, so two runs give the
-- same year. The posting procedures are not run: the figures they would book (Cost_Price,
-- Store, StoreMove, StoreMonth) are written directly, every goods at its standard price.
-- A small year (velmar.bench_divisor set to 100 by the caller) has a hundredth of the
-- materials, orders, documents, payments and cash entries.

-- No triggers while the year is laid down: the owner switches its tables' own triggers off
-- and on again (the programs' role is no superuser, so session_replication_role is not its to set).
create function pg_temp.bench_triggers(p_action text) returns void language plpgsql as $$
declare t record;
begin
    for t in select distinct event_object_table as name from information_schema.triggers where trigger_schema = 'public' loop
        execute format('alter table %I %s trigger user', t.name, p_action);
    end loop;
end $$;
select pg_temp.bench_triggers('disable');
set synchronous_commit = off;

do $$
begin
    execute format('create function pg_temp.bench_count(p_full integer) returns integer language sql immutable'
                   ' as %L', 'select greatest(1, p_full / '
                   || coalesce(nullif(current_setting('velmar.bench_divisor', true), ''), '1')::integer || ')');
end
$$;

create function pg_temp.bench_key(p_kind text, p_no bigint) returns varchar language sql immutable as $$
    select '{' || upper(substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-' || substr(h, 13, 4) || '-'
                        || substr(h, 17, 4) || '-' || substr(h, 21, 12)) || '}'
      from md5(p_kind || ':' || p_no) h
$$;

-- The material of line k of a document or order numbered a: one of 100,000 goods in trade.
create function pg_temp.bench_material(p_a bigint, p_k bigint) returns bigint language sql immutable as $$
    select 1 + ((p_a * 7919 + p_k * 104729) % pg_temp.bench_count(100000)) * 10
$$;

-- ---------------------------------------------------------------- master data

insert into Department (Department_ID, Department_No, Department_Name)
select pg_temp.bench_key('dept', i), chr(64 + i), '第' || i || '仓库'
  from generate_series(1, 5) i;

insert into UnitType (UnitType_ID, UnitType_Name) values (pg_temp.bench_key('unittype', 1), '计数');
insert into Unit (Unit_ID, UnitType_ID, Unit_Name, Multiple)
select pg_temp.bench_key('unit', i), pg_temp.bench_key('unittype', 1),
       (array['个','件','盒','箱','瓶','包','袋','支','双','套'])[i], 1
  from generate_series(1, 10) i;

insert into TypeTree (TypeTree_ID, Parent_ID, Type_Name)
select pg_temp.bench_key('type', i), null, '类别' || i from generate_series(1, 50) i;

insert into Operator (Operator_ID, Operator_Name)
select pg_temp.bench_key('operator', i), '业务员' || i from generate_series(1, 21) i;

insert into OperateType (OperateType_ID, Operate_Type, Store_Dir) values
    (pg_temp.bench_key('optype', 1), '其他入库', 1), (pg_temp.bench_key('optype', 2), '盘盈入库', 1),
    (pg_temp.bench_key('optype', 3), '其他出库', -1), (pg_temp.bench_key('optype', 4), '报损出库', -1);

insert into Material (Material_ID, Material_No, Material_Name, TypeTree_ID, Unit_ID, Std_Price, Retail_Price,
                      Member_Price, Wholesale_Price, Wholesale1_Price, Wholesale2_Price, Wholesale3_Price,
                      Is_Deleted, Material_Type)
select pg_temp.bench_key('material', i), '69' || lpad(i::text, 11, '0'), '商品' || i,
       pg_temp.bench_key('type', 1 + i % 50), pg_temp.bench_key('unit', 1 + i % 10),
       p, p * 1.5, p * 1.4, p * 1.3, p * 1.25, p * 1.2, p * 1.15,
       i % 100 = 0, case when i % 5 = 0 then '原材料' else '产成品' end
  from generate_series(1, pg_temp.bench_count(1000000)) i, lateral (select (1 + (i % 997) / 10.0)::numeric(19,6) as p) x;

insert into Customer (Customer_ID, Customer_No, Customer_Name, Init_Amount, Customer_Type)
values ('{00000000-0000-0000-0000-000000000000}', '0000', '零售客户', 0, '客户');
insert into Customer (Customer_ID, Customer_No, Customer_Name, Init_Amount, Customer_Type, Phone)
select pg_temp.bench_key('customer', i), 'C' || lpad(i::text, 5, '0'), '客户' || i, (i % 7) * 100, '客户',
       '1380000' || lpad(i::text, 4, '0')
  from generate_series(1, 2000) i;
insert into Customer (Customer_ID, Customer_No, Customer_Name, Init_Amount, Customer_Type)
select pg_temp.bench_key('provider', i), 'P' || lpad(i::text, 4, '0'), '供应商' || i, (i % 5) * 1000, '供应商'
  from generate_series(1, 200) i;

-- ---------------------------------------------------------------- orders

create temporary table bench_order as
select o, t.Code, t.Kind, date '2026-01-01' + ((o - 1) * 365 / pg_temp.bench_count(2750)) as Day
  from generate_series(1, pg_temp.bench_count(2750)) o,
       (values ('GD', '采购订单'), ('XD', '销售订单')) t (Code, Kind);

insert into OrderMst (OrderMst_ID, Order_No, Order_Type, Order_Date, Customer_ID, Discount, Wholesale_Type,
                      Creator, Create_Time)
select pg_temp.bench_key(Code, o), Code || to_char(Day, 'YYMMDD') || lpad(o::text, 5, '0'), Kind, Day,
       case when Code = 'GD' then pg_temp.bench_key('provider', 1 + o % 200)
            else pg_temp.bench_key('customer', 1 + (o * 13) % 2000) end,
       100, case when Code = 'XD' then '普通批发' end, '管理员', Day + interval '9 hours'
  from bench_order;

insert into OrderDtl (OrderDtl_ID, OrderMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)
select pg_temp.bench_key(Code || 'line', o * 10 + k), pg_temp.bench_key(Code, o),
       pg_temp.bench_key('material', mt), pg_temp.bench_key('unit', 1 + mt % 10),
       10 + k, p, (10 + k) * p
  from bench_order, generate_series(1, 5) k,
       lateral (select pg_temp.bench_material(o + case when Code = 'GD' then 500000 else 700000 end, k) as mt) a,
       lateral (select (1 + (mt % 997) / 10.0)::numeric(19,6) as p) b;

-- ---------------------------------------------------------------- documents

-- Per 20 numbers: 3 purchase receipts, 10 checkout sales, 5 wholesale deliveries, 1 stock-in,
-- 1 stock-out, but every other pair of stock-in and stock-out is a transfer: the transfer-out
-- (DB) to the next warehouse and, just before it, its transfer-in (DR) there with the same
-- lines (Src, the number whose lines it takes). The warehouse changes every 20 numbers, the day
-- follows the number. Checkout sales are rung up by six cashiers; a posted one carries the
-- amount tendered (Gathering), as the till writes it.
create temporary table bench_doc as
select n, k.Code, k.Kind, k.Dir, k.Retail,
       case when k.Code = 'DR' then 1 + (1 + (n / 20) % 5) % 5 else 1 + (n / 20) % 5 end as Dept,
       case when k.Code = 'DB' then 1 + (1 + (n / 20) % 5) % 5
            when k.Code = 'DR' then 1 + (n / 20) % 5 end as ToDept,
       case when k.Code = 'DR' then n + 1 else n end as Src,
       date '2026-01-01' + ((n - 1) * 365 / pg_temp.bench_count(200000)) as Day,
       abs(hashint4(n)) % 50 = 7 and k.Code not in ('DB', 'DR') as Hung,
       case when k.Code = 'GS' and n % 40 = 0 then greatest(1, n * pg_temp.bench_count(2750) / pg_temp.bench_count(200000))
            when k.Code = 'XF' and not k.Retail and n % 40 = 13 then greatest(1, n * pg_temp.bench_count(2750) / pg_temp.bench_count(200000)) end as OrderNo
  from generate_series(1, pg_temp.bench_count(200000)) n,
       lateral (select case when n % 20 < 3 then 'GS' when n % 20 < 18 then 'XF'
                            when n % 40 = 38 then 'DR' when n % 40 = 39 then 'DB'
                            when n % 20 = 18 then 'RK' else 'CK' end as Code,
                       n % 20 between 3 and 12 as Retail) c,
       lateral (select c.Code,
                       case c.Code when 'GS' then '采购收货' when 'XF' then '销售发货'
                                   when 'DB' then '调拨出' when 'DR' then '调拨入'
                                   when 'RK' then case when n % 2 = 0 then '其他入库' else '盘盈入库' end
                                   else case when n % 2 = 0 then '其他出库' else '报损出库' end end as Kind,
                       case when c.Code in ('GS', 'RK', 'DR') then 1 else -1 end as Dir, c.Retail) k;

insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Customer_ID, Discount,
                        Is_Cash, Is_Hung, Department_ID, Operator, Original_No, Creator, Create_Time,
                        Wholesale_Type, Flow_No, TransferDept_ID, Gathering, Card_No)
select pg_temp.bench_key('doc', n),
       Code || chr(64 + Dept) || to_char(Day, 'YYMMDD')
            || lpad((row_number() over (partition by Code, Dept, Day order by n))::text, 5, '0'),
       Kind, Dir, Day,
       case when Code = 'GS' then pg_temp.bench_key('provider', 1 + n % 200)
            when Code = 'XF' and Retail then '{00000000-0000-0000-0000-000000000000}'
            when Code = 'XF' then pg_temp.bench_key('customer', 1 + (n * 7) % 2000) end,
       case when Code = 'XF' and not Retail and n % 4 = 0 then 95 else 100 end,
       Retail or (Code in ('GS', 'XF') and n % 3 = 0),
       Hung, pg_temp.bench_key('dept', Dept), '业务员' || (1 + n % 21),
       case when Code = 'GS' then 'YS' || n end,
       case when Code = 'XF' and Retail then '收银员' || (1 + n % 6) else '管理员' end,
       Day + make_interval(secs => 28800 + n % 36000),
       case when Code = 'XF' and not Retail then '普通批发' end, n,
       case when ToDept is not null then pg_temp.bench_key('dept', ToDept) end,
       case when Code = 'XF' and Retail and not Hung then 100 end,
       case when Code = 'XF' and Retail then '' end
  from bench_doc;
select setval(pg_get_serial_sequence('operatemst', 'flow_no'), pg_temp.bench_count(200000));

insert into OperateDtl (OperateDtl_ID, OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount, Order_No,
                        Cost_Price, Record_Number)
select pg_temp.bench_key('line', n * 10 + k), pg_temp.bench_key('doc', n),
       pg_temp.bench_key('material', mt), pg_temp.bench_key('unit', 1 + mt % 10),
       q, pr, q * pr,
       case when OrderNo is not null
            then (case when Code = 'GS' then 'GD' else 'XD' end)
                 || to_char(date '2026-01-01' + ((OrderNo - 1) * 365 / pg_temp.bench_count(2750)), 'YYMMDD') || lpad(OrderNo::text, 5, '0') end,
       case when not Hung then p end,
       n * 10 + k
  from bench_doc,
       generate_series(1, case when OrderNo is not null then 1 + n % 5 else 1 + Src % 9 end) k,
       lateral (select case when OrderNo is not null
                            then pg_temp.bench_material(OrderNo + case when Code = 'GS' then 500000 else 700000 end, k)
                            else pg_temp.bench_material(Src, k) end as mt) a,
       lateral (select (1 + (mt % 997) / 10.0)::numeric(19,6) as p, (1 + (Src + k) % 5)::numeric(19,6) as q) b,
       lateral (select case when Code = 'XF' and Retail then p * 1.5 when Code = 'XF' then p * 1.3
                            else p end as pr) c;
select setval(pg_get_serial_sequence('operatedtl', 'record_number'), pg_temp.bench_count(200000) * 10 + 10);

-- A transfer-in carries its transfer-out's number, as usp_Transfer writes it.
update OperateMst r
   set Original_No = o.Operate_No
  from bench_doc b
  join OperateMst o on o.OperateMst_ID = pg_temp.bench_key('doc', b.Src)
 where b.Code = 'DR' and r.OperateMst_ID = pg_temp.bench_key('doc', b.n);

-- ---------------------------------------------------------------- payments

insert into Pay (Pay_ID, Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount, Flow_No, Creator, Create_Time)
select pg_temp.bench_key('pay', i),
       case when i % 6 = 0 then 'GF' else 'SS' end || to_char(Day, 'YYMMDD') || lpad(i::text, 5, '0'),
       case when i % 6 = 0 then '采购付款' else '销售收款' end, Day,
       case when i % 6 = 0 then pg_temp.bench_key('provider', 1 + i % 200)
            else pg_temp.bench_key('customer', 1 + (i * 7) % 2000) end,
       50 + i % 500, i, '管理员', Day + interval '15 hours'
  from generate_series(1, pg_temp.bench_count(24000)) i,
       lateral (select date '2026-01-01' + ((i - 1) * 365 / pg_temp.bench_count(24000)) as Day) d;

-- ---------------------------------------------------------------- cash

-- Money put into and taken out of the tills, one in three entries an outgo; entered before the
-- shop opens, so a cashier's first time of a day is never another's.
insert into Cash (Cash_ID, Direction, Operate_Date, Summary, Amount, Remark, Creator, Create_Time)
select pg_temp.bench_key('cash', c), case when c % 3 = 0 then -1 else 1 end, Day,
       case when c % 3 = 0 then '支出' || (c % 20) else '备用金' || (c % 20) end, 10 + c % 500, null,
       '收银员' || (1 + c % 6), Day + make_interval(secs => 25200 + c % 3600)
  from generate_series(1, pg_temp.bench_count(50000)) c,
       lateral (select date '2026-01-01' + ((c - 1) * 365 / pg_temp.bench_count(50000)) as Day) d;

-- ---------------------------------------------------------------- stock

insert into Store (Department_ID, Material_ID, Color, Spec, Qty, Price, Amount)
select g.Department_ID, g.Material_ID, g.Color, g.Spec, g.Qty, t.Std_Price, round(g.Qty * t.Std_Price, 6)
  from (select m.Department_ID, d.Material_ID, d.Color, d.Spec, sum(m.Store_Dir * d.Qty) as Qty
          from OperateDtl d
          join OperateMst m on m.OperateMst_ID = d.OperateMst_ID
         where not m.Is_Hung
         group by m.Department_ID, d.Material_ID, d.Color, d.Spec) g
  join Material t on t.Material_ID = g.Material_ID;

-- Each posted line's movement in posting order, with the stock row's figures after it, and the
-- month totals the in-out-stock statistics open with.
insert into StoreMove (Post_No, Store_ID, Department_ID, Operate_Date, OperateDtl_ID, Qty, Cost_Price,
                       Amount, Revalue_Amount, After_Qty, After_Price, After_Amount)
select v.Post_No, v.Store_ID, v.Department_ID, v.Operate_Date, v.OperateDtl_ID,
       v.Qty, v.Cost_Price, round(v.Qty * v.Cost_Price, 6), 0,
       v.After_Qty, v.Cost_Price, round(v.After_Qty * v.Cost_Price, 6)
  from (select row_number() over (order by m.Operate_Date, m.Flow_No, d.Record_Number) as Post_No,
               s.Store_ID, m.Department_ID, m.Operate_Date, d.OperateDtl_ID, m.Store_Dir * d.Qty as Qty, d.Cost_Price,
               sum(m.Store_Dir * d.Qty) over (partition by s.Store_ID order by m.Operate_Date, m.Flow_No, d.Record_Number) as After_Qty
          from OperateDtl d
          join OperateMst m on m.OperateMst_ID = d.OperateMst_ID
          join Store s on s.Department_ID = m.Department_ID and s.Material_ID = d.Material_ID
                      and s.Color = d.Color and s.Spec = d.Spec
         where not m.Is_Hung) v;
select setval('StoreMove_Seq', (select max(Post_No) from StoreMove));
update OperateDtl d set Post_No = v.Post_No from StoreMove v where v.OperateDtl_ID = d.OperateDtl_ID;

insert into StoreMonth (Store_ID, Department_ID, Month, Qty, Amount)
select Store_ID, Department_ID, Month, Qty, Amount
  from (select Store_ID, Department_ID, date_trunc('month', Operate_Date)::date as Month, sum(Qty) as Qty,
               sum(Amount + Revalue_Amount) as Amount
          from StoreMove
         group by Store_ID, Department_ID, date_trunc('month', Operate_Date)::date) g;


insert into PartnerMonth (Customer_ID, Code_Type, Month, Amount)
select Customer_ID, Code_Type, Month, sum(Amount)
  from (select m.Customer_ID, m.Code_Type, date_trunc('month', m.Operate_Date)::date as Month,
               coalesce(sum(d.Amount), 0) * coalesce(m.Discount, 100) / 100 as Amount
          from OperateMst m
          left join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID
         where not m.Is_Hung and not coalesce(m.Is_Cash, false) and m.Customer_ID is not null
           and m.Code_Type is not null and m.Operate_Date is not null
         group by m.OperateMst_ID) g
 group by Customer_ID, Code_Type, Month
having sum(Amount) <> 0;

select pg_temp.bench_triggers('enable');
