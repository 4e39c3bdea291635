-- Transfers between warehouses and re-pricing of stock rows. The model is in STOCK.md.

-- ---------------------------------------------------------------- transfers

-- Why a transfer-out document cannot be posted, or null when it can. Checked before anything
-- moves, so a refusal leaves both warehouses as they were.
create or replace function udf_TransferRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
declare
    v_refusal text;
    l record;
begin
    if h.OperateMst_ID is null then
        return '单据不存在，无法结算！';
    end if;
    if h.Is_Hung = false then
        return '操作失败，此单据已结算！';
    end if;
    if coalesce(h.Code_Type, '') <> 'DB' or h.Store_Dir is distinct from -1 then
        return '单据编号不正确，无法结算！';
    end if;
    if h.Operate_Date is null then
        return '调拨日期不允许为空！';
    end if;
    v_refusal := udf_WarehouseRefusal(h.Department_ID);
    if v_refusal is not null then
        return v_refusal;
    end if;
    if coalesce(h.TransferDept_ID, '') = '' then
        return '目的仓库不允许为空！';
    end if;
    if h.TransferDept_ID = h.Department_ID then
        return '目的仓库不能是本仓库！';
    end if;
    if not exists (select 1 from Department
                    where Department_ID = h.TransferDept_ID and not coalesce(Is_Deleted, false)) then
        return '目的仓库不存在，无法调拨！';
    end if;
    l := udf_LineFacts(h.OperateMst_ID);
    if not l.Any_Line then
        return '单据没有明细，无法结算！';
    end if;
    if l.Unknown_Material then
        return '单据中有不存在的商品，无法结算！';
    end if;
    if l.Invalid then
        return '单据中有无效的数值，无法结算！';
    end if;
    if l.Not_Positive then
        return '数量必须大于零！';
    end if;
    return null;
end
$$;

-- Posts a transfer-out document: its goods leave this warehouse at their cost price and enter
-- the destination through a transfer-in document (DR) made here, at the same cost. Locks the
-- header, then the stock rows of both warehouses.
create or replace function usp_Transfer(p_FromMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h       OperateMst%rowtype;
    k       record;
    v_refusal text;
    v_toID  varchar(38) := '{' || upper(gen_random_uuid()::text) || '}';
begin
    select * into h from OperateMst where OperateMst_ID = p_FromMstID for update;
    v_refusal := udf_TransferRefusal(h);
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    -- The stock rows of both warehouses are locked first, in the one order warehouse, material,
    -- colour, spec, so that transfers in opposite directions queue up instead of deadlocking.
    for k in select w.Department_ID, d.Material_ID, d.Color, d.Spec
               from (select distinct Material_ID, Color, Spec
                       from OperateDtl where OperateMst_ID = p_FromMstID) d
              cross join (values (h.Department_ID), (h.TransferDept_ID)) as w (Department_ID)
              order by 1, 2, 3, 4
    loop
        insert into Store (Department_ID, Material_ID, Color, Spec)
        values (k.Department_ID, k.Material_ID, k.Color, k.Spec)
        on conflict (Department_ID, Material_ID, Color, Spec) do update set Qty = Store.Qty;
    end loop;
    perform udf_SetDocumentGate(true);
    perform udf_BookStock(p_FromMstID);

    insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,
                            Discount, Is_Cash, Is_Hung, Department_ID, TransferDept_ID, Operator,
                            Original_No, Remark, Creator, Create_Time)
    values (v_toID, usp_CreateStoreCode(h.TransferDept_ID, 'DR'), '调拨入', 1, h.Operate_Date,
            0, false, true, h.TransferDept_ID, h.Department_ID, h.Operator,
            h.Operate_No, h.Remark, h.Creator, localtimestamp(0));
    insert into OperateDtl (OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount, Remark)
    select v_toID, d.Material_ID, d.Unit_ID, d.Color, d.Spec, d.Qty, d.Cost_Price,
           round(d.Qty * d.Cost_Price, 6), d.Remark
      from OperateDtl d
     where d.OperateMst_ID = p_FromMstID
     order by d.Record_Number;
    perform udf_BookStock(v_toID);

    update OperateMst set Is_Hung = false where OperateMst_ID in (p_FromMstID, v_toID);
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;

-- ---------------------------------------------------------------- transfer views

-- Transfer documents with both warehouses' names, for the bills and the transfer searches: one
-- view per level over both kinds, Code_Type telling transfer-outs (DB, of the sending warehouse)
-- from transfer-ins (DR, of the receiving one). A document's totals are summed for the listed
-- documents only.
create or replace view uv_TransferMst as
select m.OperateMst_ID, m.Department_ID, m.TransferDept_ID, m.Is_Hung, m.Flow_No, m.Operate_No,
       m.Operate_Date, m.Operate_Type, d.Department_Name, t.Department_Name as TransferDept_Name,
       s.Qty, s.Amount, m.Original_No, m.Operator, m.Remark, m.Creator, m.Create_Time, m.Code_Type
  from OperateMst m
  left join Department d on d.Department_ID = m.Department_ID
  left join Department t on t.Department_ID = m.TransferDept_ID
 cross join lateral (select coalesce(sum(l.Qty), 0) as Qty, coalesce(sum(l.Amount), 0) as Amount
                       from OperateDtl l where l.OperateMst_ID = m.OperateMst_ID) s
 where m.Code_Type in ('DB', 'DR');

create or replace view uv_TransferDtl as
select d.OperateDtl_ID, d.OperateMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec,
       d.Qty, d.Price, d.Amount, d.Remark, m.Material_No, m.Material_Name, u.Unit_Name,
       d.Record_Number, h.Code_Type
  from OperateDtl d
  join OperateMst h on h.OperateMst_ID = d.OperateMst_ID
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID
 where h.Code_Type in ('DB', 'DR');

-- One row per line with its document's columns (the detailed page of the searches).
create or replace view uv_TransferFull as
select h.OperateMst_ID, h.Department_ID, h.TransferDept_ID, h.Is_Hung, h.Flow_No, h.Operate_No,
       h.Operate_Date, h.Operate_Type, h.Department_Name, h.TransferDept_Name, h.Operator,
       l.OperateDtl_ID, l.Material_ID, l.Record_Number, l.Material_No, l.Material_Name, l.Unit_Name,
       l.Color, l.Spec, l.Qty, l.Price, l.Amount, l.Remark, h.Creator, h.Create_Time, h.Code_Type
  from uv_TransferMst h
  join uv_TransferDtl l on l.OperateMst_ID = h.OperateMst_ID;

-- The names the windows read: each level without its kind column, for one kind.
create function pg_temp.transfer_view(p_name text, p_level text, p_code text)
returns void
language plpgsql
as $$
begin
    execute format('create or replace view %I as select %s from %I where Code_Type = %L', lower(p_name),
                   (select string_agg(quote_ident(a.attname), ', ' order by a.attnum)
                      from pg_attribute a
                     where a.attrelid = p_level::regclass and a.attnum > 0 and a.attname <> 'code_type'),
                   lower(p_level), p_code);
end
$$;
select pg_temp.transfer_view('uv_TransferOut' || level, 'uv_Transfer' || level, 'DB'),
       pg_temp.transfer_view('uv_TransferIn' || level, 'uv_Transfer' || level, 'DR')
  from unnest(array['Mst', 'Dtl', 'Full']) as level;

insert into ColumnTranslate (Object_Name, Column_Name, Show_Name) values
    ('Transfer', 'Operate_No',        '调拨单号'),
    ('Transfer', 'Operate_Date',      '调拨日期'),
    ('Transfer', 'Operate_Type',      '业务类型'),
    ('Transfer', 'Department_Name',   '仓库'),
    ('Transfer', 'TransferDept_Name', '对方仓库'),
    ('Transfer', 'Original_No',       '原始单号'),
    ('Transfer', 'Operator',          '经手人'),
    ('Transfer', 'Creator',           '制单人'),
    ('Transfer', 'Create_Time',       '制单时间'),
    ('Transfer', 'Material_No',       '商品编码'),
    ('Transfer', 'Material_Name',     '商品名称'),
    ('Transfer', 'Unit_Name',         '单位'),
    ('Transfer', 'Color',             '颜色'),
    ('Transfer', 'Spec',              '规格'),
    ('Transfer', 'Qty',               '数量'),
    ('Transfer', 'Price',             '价格'),
    ('Transfer', 'Amount',            '金额'),
    ('Transfer', 'Remark',            '备注');

-- ---------------------------------------------------------------- re-pricing

-- Sets the cost price of one stock row and records the change (number TJ, per warehouse and
-- day, like the document numbers). The new price is brought to 3 decimals.
create or replace function usp_ChangePrice(p_StoreID varchar, p_NewPrice numeric, p_Creator varchar)
returns table (Status text)
language plpgsql
as $$
declare
    s       Store%rowtype;
    v_price numeric := round(p_NewPrice, 3);
    v_amount numeric;
    v_day   text := to_char(localtimestamp, 'YYMMDD');
    v_letter text;
    v_no    text;
    v_id    varchar(38);
begin
    select * into s from Store where Store_ID = p_StoreID for update;
    if not found then
        return query select '库存已不存在！'::text;
        return;
    end if;
    if v_price is null or v_price = 'NaN' or v_price < 0 then
        return query select '价格不能小于零！'::text;
        return;
    end if;
    v_amount := round(s.Qty * v_price, 6);
    select left(coalesce(Department_No::text, ''), 1) into v_letter
      from Department where Department_ID = s.Department_ID;
    v_no := 'TJ' || coalesce(v_letter, '') || v_day
            || udf_PadNumber(udf_NextNumber('TJ', s.Department_ID, v_day), 5);

    insert into ChangePrice (Operate_No, Operate_Date, Department_ID, Store_ID, Material_ID, Color, Spec,
                             Qty, From_Price, From_Amount, To_Price, To_Amount, Dif_Amount,
                             Creator, Create_Time)
    values (v_no, localtimestamp(0)::date, s.Department_ID, s.Store_ID,
            s.Material_ID, s.Color, s.Spec, s.Qty, s.Price, s.Amount, v_price, v_amount,
            v_amount - s.Amount, p_Creator, localtimestamp(0))
    returning ChangePrice_ID into v_id;
    insert into StoreMove (Store_ID, Department_ID, Operate_Date, ChangePrice_ID, Qty, Cost_Price, Amount,
                           Revalue_Amount, After_Qty, After_Price, After_Amount)
    values (s.Store_ID, s.Department_ID, localtimestamp(0)::date, v_id, 0, v_price, 0,
            v_amount - s.Amount, s.Qty, v_price, v_amount);
    update Store set Price = v_price, Amount = v_amount where Store_ID = s.Store_ID;
    return query select ''::text;
end
$$;
